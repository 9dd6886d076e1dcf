#!/usr/bin/env bash
# Remakes tests/fuzz/seeds/: the project's fixtures, files the program writes (a notes and a
# study backup exported by seed_maker, the content host builder's catalog, a commentary and the
# Strong's study package, each cut down to a few records), small hand-made files of each format,
# and a few structured recipes (inputs starting with byte 1). Every seed stays under 16 kB but
# the page listener's head over its 16 kB limit.
# Needs the fuzz build (regress.sh or campaign.sh makes it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$here/tests/fuzz/common.sh"
fuzz_build_targets >/dev/null
cmake --build "$fuzz_build" --target fuzz_seed_maker >/dev/null
seeds="$fuzz_dir/seeds"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$fuzz_build/fuzz_seed_maker" "$scratch/library" "$here/tests/fixtures/usx/usx2_introduction_and_headings.usx" "$scratch/seeds"
tone="$scratch/tone"
sox -n -r 8000 -c 1 -b 16 "$tone.wav" synth 0.05 sine 440 && lame --quiet "$tone.wav" "$tone.mp3"
python3 - "$here" "$fuzz_build" "$seeds" "$scratch/seeds" "$tone.mp3" <<'PY'
import io, json, os, random, shutil, sys, zipfile
here, build, seeds, made, tone = sys.argv[1:]
def put(target, name, data, limit=16384):
    os.makedirs(os.path.join(seeds, target), exist_ok=True)
    if isinstance(data, str): data = data.encode()
    assert len(data) <= limit, (target, name, len(data))
    open(os.path.join(seeds, target, name), 'wb').write(data)
def read(path): return open(path, 'rb').read()
def zipped(entries, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', method) as z:
        for name, data in entries: z.writestr(name, data)
    return out.getvalue()
def cut(value, n):  # the first n members or elements at every level
    if isinstance(value, dict): return {k: cut(v, n) for k, v in list(value.items())[:n]}
    if isinstance(value, list): return [cut(v, n) for v in value[:n]]
    if isinstance(value, str) and len(value) > 200: return value[:200]
    return value
def compact(value): return json.dumps(value, ensure_ascii=False, separators=(',', ':'))
rng = random.Random(46)
def recipes(target, count=4, size=200):
    for i in range(count): put(target, 'structured-%d' % i, bytes([1]) + bytes(rng.randrange(256) for _ in range(size)))
for old in os.listdir(seeds) if os.path.isdir(seeds) else []:
    shutil.rmtree(os.path.join(seeds, old))

fixtures = os.path.join(here, 'tests', 'fixtures')
# Files the program writes.
for target in ('notes_backup', 'study_backup'):
    for name in os.listdir(os.path.join(made, target)): put(target, name, read(os.path.join(made, target, name)))
put('content_catalog', 'content_host_catalog.json', compact(cut(json.load(open(os.path.join(build, 'content-host', 'catalog.json'))), 2)))
put('content_catalog', 'bibles_missing.json', read(os.path.join(fixtures, 'content_catalog', 'bibles_missing.json')))
put('study_package', 'study_package_excerpt.json', compact(cut(json.load(open(os.path.join(build, 'generated', 'study.json'))), 3)))
commentary = None
for root, _, files in os.walk(os.path.join(build, 'content-host')):
    for f in sorted(files):
        if f.endswith('.zip') and commentary is None:
            with zipfile.ZipFile(os.path.join(root, f)) as z:
                if 'commentary.json' in z.namelist(): commentary = json.loads(z.read('commentary.json'))
put('commentary', 'content_host_commentary_excerpt.json', compact(cut(commentary, 3)))
put('commentary', 'two_quotes.json', '{"John 3:16":[{"author":"A","quote":"q","source":"s"},{"author":"B","quote":"r","source":"t","endVerse":18}]}')
# Fixtures.
for name in os.listdir(os.path.join(fixtures, 'usx')):
    put('usx', name, read(os.path.join(fixtures, 'usx', name)))
documents = json.load(open(os.path.join(fixtures, 'notes', 'editor_documents.json')))
for i, item in enumerate(documents[:12]): put('note_document', 'editor_%02d.json' % i, compact(item['document']))
for name in os.listdir(os.path.join(fixtures, 'exports')):
    put('export', name, read(os.path.join(fixtures, 'exports', name)))
    put('zip', name, read(os.path.join(fixtures, 'exports', name)))
put('export', 'word_minimal.b64', __import__('base64').b64encode(read(os.path.join(fixtures, 'exports', 'word_minimal.docx'))))
put('export', 'minimal.pdf', '%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n')
# Hand-made files of each format (texts from the USX fixture).
usx_book = read(os.path.join(fixtures, 'usx', 'usx3_milestones_with_eids.usx')).decode()
put('json_bible', 'package.json', compact({"format": "eluvora-json", "version": 1, "books": {"GEN": {"name": "Genesis", "chapters": {"1": {"1": "In the beginning", "2": {"text": "And the earth", "title": "The Creation", "strongs": ["H776"], "paragraph": False}}}}}}))
put('json_bible', 'by_name.json', compact({"Genesis": {"1": {"1": "In the beginning", "2-3": "And the earth"}}, "John": {"3": {"16": "For God"}}}))
put('publisher_vpl', 'two_books.txt', 'GEN 1:1 In the beginning\nGEN 1:2 And the earth\n\nSOL 1:1 The song\r\n')
put('publisher_vpl', 'amharic.txt', '\ufeffGEN 1:1 \u1260\u1218\u1300\u1218\u122a\u12EB\nMAT 1:1 \u12E8\n')
page = ('<html><head><meta charset="utf-8"></head><body><div id="textBody"><h3>Chapter 1</h3><p>'
        '<span class="verse" id="1">1</span> In the beginning <span class="verse" id="2">2</span> And the earth'
        '</p></div><p><a href="1.htm">1</a> <a href="2.htm">2</a></p></body></html>')
put('publisher_page', 'chapter.htm', page)
put('publisher_page', 'windows1252.htm', page.replace('utf-8', 'windows-1252').replace('earth', 'earth \x93was\x94').encode('latin-1'))
put('publisher_archive', 'two_books.zip', zipped([('kj/01/1.htm', page), ('kj/01/2.htm', page.replace('id="1">1', 'id="1">1')), ('kj/02/1.htm', page)]))
put('zip', 'stored_and_deflated.zip', zipped([('a.txt', 'stored')], zipfile.ZIP_STORED) )
put('zip', 'folders.zip', zipped([('01/', ''), ('01/1.htm', page), ('entries.jsonl', '["GEN.1.1",{"x":1}]\n')]))
put('study_edition', 'entries.zip', zipped([('entries.jsonl', '["GEN.1.1",{"refs":["GEN.1.2"]}]\n["H1",{"gloss":"father"}]\n')]))
mp3 = read(tone)
put('audio_archive', 'genesis.zip', zipped([('01_Genesis/', ''), ('01_Genesis/Genesis_01.mp3', mp3), ('01_Genesis/Genesis_02.mp3', mp3[:-1])], zipfile.ZIP_STORED))
put('release', 'channel.json', '{"schema":1,"version":"0.2.0","manifestUrl":"https://updates.eluvora.invalid/v0.2.0/release-manifest.json","manifestSha256":"' + '0' * 64 + '"}')
put('release', 'manifest.json', '{"schema":1,"version":"0.2.0","assets":[{"name":"Eluvora_0.2.0_linux-amd64.deb","bytes":1000,"sha256":"' + 'a' * 64 + '"}]}')
put('base64', 'text.b64', 'SW4gdGhlIGJlZ2lubmluZw==')
put('base64', 'padded.b64', 'QUI=')
# Request heads as a browser and a local client send them to the video page listener.
heads = {
    'get-page': 'GET /video/page?id=3 HTTP/1.1\r\nHost: 127.0.0.1:40123\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15\r\nAccept: text/html,application/xhtml+xml\r\nAccept-Language: en-US\r\nConnection: keep-alive\r\n\r\n',
    'pipelined': 'GET /a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET /b HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\nGET /c HTTP/1.0\r\n\r\n',
    'http10-keep-alive': 'GET / HTTP/1.0\r\nConnection: Keep-Alive, Upgrade\r\n\r\nHEAD /x HTTP/1.0\r\n\r\n',
    'with-body': 'POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello',
    'chunked': 'GET /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n',
    'broken-line': 'GET  HTTP/1.1\r\n\r\nGET /x HTTP/2.0\r\n\r\n',
    'broken-header': 'GET /x HTTP/1.1\r\nBad Header\r\nX: y\r\n\r\n',
    'unfinished': 'GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n',
    'at-limit': 'GET /x HTTP/1.1\r\nX: ' + 'b' * 16360 + '\r\n\r\n',
}
for name, head in heads.items(): put('page_listener', name, head)
put('page_listener', 'oversize', 'GET /x HTTP/1.1\r\nCookie: ' + 'a' * 16400 + '\r\n\r\n', limit=16429)
put('records', 'json-values', b'\0' + '{"a":[1,-0,1e400,"\\u00e9\\ud83d\\ude00",true,null,{"a":2,"a":3}]}'.encode())
put('records', 'json-arguments', b'\0' + b'{"position":{"translationId":1,"bookCode":"JHN","chapter":3},"position":null}')
records = [
    '{"metadata":{"name":"N","abbreviation":"A","language":"en","attribution":"","direction":"ltr"},"files":[{"name":"GEN.usx","content":"<usx/>"}]}',
    '{"name":"N","abbreviation":"A","language":"en","attribution":"","direction":"rtl"}',
    '{"translationId":1,"bookCode":"JHN","chapter":3}',
]
for i, r in enumerate(records): put('records', 'record-%d' % i, bytes([i + 1]) + r.encode())
put('records', 'note_request', bytes([6]) + b'{"verses":["1"],"title":"T","content":{"type":"doc","content":[]},"tags":[]}')
for target in ('records', 'json_bible', 'note_document', 'commentary', 'study_package', 'content_catalog',
               'release', 'study_backup', 'notes_backup', 'zip', 'publisher_archive', 'study_edition', 'audio_archive', 'export'):
    recipes(target)
PY
echo "seeds: $(find "$seeds" -type f | wc -l) files, $(du -sh "$seeds" | cut -f1)"
