#!/usr/bin/env python3
"""Serves the web build (build-web/page by default) on 127.0.0.1 with the headers the page needs:
cross-origin isolation (COOP/COEP), the right types for .wasm and the manifest, no caching of the
time check (online.txt), whose Date header is the page's internet time.

    web/serve.py [--port 18400] [--dir build-web/page]
"""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
                      '.js': 'text/javascript', '.data': 'application/octet-stream'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        if self.path.split('?')[0].endswith(('/online.txt', '/sw.js')):
            self.send_header('Cache-Control', 'no-store')
        else:
            self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get('ZODIRID_SERVE_QUIET') != '1':
            super().log_message(fmt, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--port', type=int, default=18400)
    parser.add_argument('--dir', default=os.path.join(os.path.dirname(__file__), '..', 'build-web', 'page'))
    a = parser.parse_args()
    if not os.path.isfile(os.path.join(a.dir, 'index.html')):
        sys.exit(f'serve-web: no page in {a.dir} (run `make web` first)')
    server = http.server.ThreadingHTTPServer(('127.0.0.1', a.port), functools.partial(Handler, directory=a.dir))
    print(f'serve-web: http://127.0.0.1:{a.port}/ (Ctrl+C stops)', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
