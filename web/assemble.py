#!/usr/bin/env python3
"""Assembles the web build's page: the program's files (index.html, zodirid.js, .wasm, .data), the
manifest, the icons (drawn from the game's art), the time check online.txt, and the service worker
with this build's file list and a cache named after their hash. Writes sizes.json: each file's
bytes and gzip-compressed bytes (what a server that compresses sends).

    assemble.py --program DIR --web DIR --art DIR --out DIR
"""
import argparse
import gzip
import hashlib
import json
import os
import shutil

from PIL import Image, ImageDraw

PROGRAM = {'zodirid.html': 'index.html', 'zodirid.js': 'zodirid.js', 'zodirid.wasm': 'zodirid.wasm',
           'zodirid.data': 'zodirid.data'}
BACKGROUND = (20, 18, 31, 255)
ACCENT = (124, 92, 255, 255)


def icon(art, size, path):
    """The reply bubble of the game's icons, white on the accent colour, on the page's background."""
    img = Image.new('RGBA', (size, size), BACKGROUND)
    draw = ImageDraw.Draw(img)
    pad = size // 8  # inside the safe zone of a maskable icon
    draw.ellipse((pad, pad, size - pad, size - pad), fill=ACCENT)
    glyph = Image.open(os.path.join(art, 'icons', 'reply.png')).convert('RGBA')
    side = size // 2
    glyph = glyph.resize((side, side), Image.LANCZOS)
    white = Image.new('RGBA', glyph.size, (255, 255, 255, 255))
    white.putalpha(glyph.getchannel('A'))
    img.alpha_composite(white, ((size - side) // 2, (size - side) // 2))
    img.save(path)


def copy_if_changed(src, dst):
    if os.path.exists(dst) and os.path.getsize(dst) == os.path.getsize(src):
        with open(src, 'rb') as a, open(dst, 'rb') as b:
            if a.read() == b.read():
                return
    shutil.copyfile(src, dst)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--program', required=True)
    p.add_argument('--web', required=True)
    p.add_argument('--art', required=True)
    p.add_argument('--out', required=True)
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)
    for src, dst in PROGRAM.items():
        copy_if_changed(os.path.join(a.program, src), os.path.join(a.out, dst))
    copy_if_changed(os.path.join(a.web, 'manifest.webmanifest'), os.path.join(a.out, 'manifest.webmanifest'))
    for size in (192, 512):
        icon(a.art, size, os.path.join(a.out, f'icon-{size}.png'))
    with open(os.path.join(a.out, 'online.txt'), 'w') as f:
        f.write('ok\n')

    cached = ['index.html', 'zodirid.js', 'zodirid.wasm', 'zodirid.data', 'manifest.webmanifest',
              'icon-192.png', 'icon-512.png']
    digest = hashlib.sha256()
    sizes = {}
    for name in cached:
        with open(os.path.join(a.out, name), 'rb') as f:
            data = f.read()
        digest.update(name.encode() + b'\0' + data)
        sizes[name] = {'bytes': len(data), 'gzip': len(gzip.compress(data, 6))}
    build = digest.hexdigest()[:16]
    with open(os.path.join(a.web, 'sw.js')) as f:
        sw = f.read()
    files = ', '.join(json.dumps('./' if n == 'index.html' else n) for n in cached)
    sw = sw.replace('@ZODIRID_BUILD_ID@', build).replace('@ZODIRID_FILES@', files)
    with open(os.path.join(a.out, 'sw.js'), 'w') as f:
        f.write(sw)
    total = {'bytes': sum(s['bytes'] for s in sizes.values()), 'gzip': sum(s['gzip'] for s in sizes.values())}
    with open(os.path.join(a.out, 'sizes.json'), 'w') as f:
        json.dump({'build': build, 'files': sizes, 'total': total}, f, indent=2)
    print(f"page: build {build}, {total['bytes'] / 1e6:.1f} MB, {total['gzip'] / 1e6:.1f} MB compressed")


if __name__ == '__main__':
    main()
