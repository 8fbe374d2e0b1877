// A WebDAV server for the browser test: Apache httpd with mod_dav on a free 127.0.0.1 port, plain
// http (the game accepts http for this machine only), Basic authentication with a fresh password,
// and the cross-origin headers that let the page's origin in: the WebDAV methods, the Authorization
// and Depth headers, and OPTIONS (the browser's preflight, which carries no credentials) answered
// without them. Started in a fresh folder and stopped with the test. As root it runs as "nobody".
import { spawn, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const MODULES = '/usr/lib/apache2/modules';

export async function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

async function accepting(port) {
  return new Promise((resolve) => {
    const c = net.connect(port, '127.0.0.1', () => { c.destroy(); resolve(true); });
    c.on('error', () => resolve(false));
  });
}

// The configuration that lets `origin` in (what the README shows for a player's own server).
export function corsConfig(origin) {
  return [
    `Header always set Access-Control-Allow-Origin "${origin}"`,
    'Header always set Access-Control-Allow-Methods "GET, PUT, DELETE, PROPFIND, PROPPATCH, MKCOL, OPTIONS"',
    'Header always set Access-Control-Allow-Headers "Authorization, Content-Type, Depth"',
    'Header always set Access-Control-Max-Age "600"',
    'Header always merge Vary Origin',
  ];
}

// Resolves to { url(path), user, password, root (the files on disk), stop() }; on `port`, else a free one.
export async function startWebDav(origin, { port = 0, user = 'alex', password = 'pw-' + crypto.randomBytes(9).toString('hex') } = {}) {
  if (!fs.existsSync('/usr/sbin/apache2') || !fs.existsSync(`${MODULES}/mod_dav_fs.so`))
    throw new Error('apache2 with mod_dav_fs is not installed (scripts/install-deps.sh)');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zodirid-webdav-'));
  const root = path.join(dir, 'www');
  fs.mkdirSync(root);
  fs.mkdirSync(path.join(dir, 'run'));
  const hash = execFileSync('openssl', ['passwd', '-apr1', password]).toString().trim();
  fs.writeFileSync(path.join(dir, 'htpasswd'), `${user}:${hash}\n`);
  if (!port) port = await freePort();
  const modules = ['mpm_prefork', 'authz_core', 'authn_core', 'authn_file', 'auth_basic', 'authz_user', 'dav', 'dav_fs', 'headers'];
  const conf = [
    ...modules.map((m) => `LoadModule ${m}_module ${MODULES}/mod_${m}.so`),
    'ServerName 127.0.0.1', `ServerRoot ${dir}`, `Listen 127.0.0.1:${port}`,
    `PidFile ${dir}/run/httpd.pid`, `DefaultRuntimeDir ${dir}/run`, `Mutex file:${dir}/run default`,
    `ErrorLog ${dir}/error.log`, 'LogLevel warn',
    'StartServers 1', 'MinSpareServers 1', 'MaxSpareServers 2', 'MaxRequestWorkers 4',
    `DavLockDB ${dir}/run/davlock`, `DocumentRoot ${root}`,
    `<Directory ${root}>`, '  Dav On', ...corsConfig(origin).map((l) => '  ' + l),
    '  AuthType Basic', '  AuthName zodirid', `  AuthUserFile ${dir}/htpasswd`,
    '  <LimitExcept OPTIONS>', '    Require valid-user', '  </LimitExcept>', '</Directory>', ''];
  fs.writeFileSync(path.join(dir, 'httpd.conf'), conf.join('\n'));
  const asRoot = process.getuid?.() === 0;
  if (asRoot) execFileSync('chown', ['-R', '65534:65534', dir]);
  const child = spawn('/usr/sbin/apache2', ['-f', path.join(dir, 'httpd.conf'), '-DFOREGROUND'],
    { stdio: 'ignore', ...(asRoot ? { uid: 65534, gid: 65534 } : {}) });
  let exited = false;
  child.on('exit', () => { exited = true; });
  const stop = () => {
    if (!exited) child.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  };
  for (let i = 0; i < 500 && !exited; i++) {
    if (await accepting(port)) {
      return { url: (p) => `http://127.0.0.1:${port}${p}`, user, password, root, stop };
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  const log = fs.existsSync(path.join(dir, 'error.log')) ? fs.readFileSync(path.join(dir, 'error.log'), 'utf8') : '';
  stop();
  throw new Error(`apache2 did not start: ${log}`);
}
