# The local web site the fill scripts browse (the machine reaches no other): five pages sharing a
# style sheet, a script and twelve pictures, a feed for the feed readers, and a short clip.
import os, random, shutil, struct, sys, zlib

folder = sys.argv[1]
os.makedirs(os.path.join(folder, "img"), exist_ok=True)
os.chdir(folder)

def png(width, height, seed):
    r = random.Random(seed)
    rows = b"".join(b"\x00" + bytes(r.randrange(256) for _ in range(width * 3)) for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

for i in range(12):
    open(f"img/p{i}.png", "wb").write(png(200, 150, i))
open("style.css", "w").write("body{font-family:sans-serif;background:#eef}" + "".join(f".c{i}{{color:#{i:06x}}}" for i in range(2000)))
open("app.js", "w").write("function f(n){return n<2?n:f(n-1)+f(n-2)}\n" + "".join(f"var v{i}={i}*2;\n" for i in range(5000))
                          + 'document.title="kv "+f(10);\n')
for p in range(5):
    images = "".join(f'<img src="img/p{(p * 3 + i) % 12}.png">' for i in range(4))
    links = "".join(f'<a href="page{q}.html">p{q}</a> ' for q in range(5))
    open(f"page{p}.html", "w").write(
        f'<!doctype html><html><head><title>Page {p}</title><link rel="icon" href="img/p{p}.png">'
        f'<link rel="stylesheet" href="style.css"><script src="app.js"></script></head><body><h1>Page {p}</h1>'
        f'{images}<p>{"Lorem ipsum " * 300}</p>{links}<script>localStorage.setItem("k","v");</script></body></html>')
shutil.copy("page0.html", "index.html")
items = "".join(f"<item><title>Item {i}</title><link>http://127.0.0.1:18431/page{i % 5}.html</link><guid>kv-{i}</guid>"
                f"<description>Entry {i}</description></item>" for i in range(20))
open("feed.xml", "w").write('<?xml version="1.0"?><rss version="2.0"><channel><title>KV feed</title>'
                            f"<link>http://127.0.0.1:18431/</link><description>d</description>{items}</channel></rss>")
if not os.path.exists("clip.mkv"):
    os.system("mpv --really-quiet 'av://lavfi:testsrc=duration=4:size=320x240:rate=25' --o=clip.mkv")
# One Python package served as an index serves it, for pip and pipenv.
if not os.path.isdir("wheels"):
    package = os.path.join(folder, "kvpkg")
    os.makedirs(os.path.join(package, "kvhello"), exist_ok=True)
    open(os.path.join(package, "kvhello", "__init__.py"), "w").write('def hello():\n    return "hi"\n')
    open(os.path.join(package, "pyproject.toml"), "w").write(
        '[build-system]\nrequires = ["setuptools"]\nbuild-backend = "setuptools.build_meta"\n'
        '[project]\nname = "kvhello"\nversion = "1.0"\n')
    os.system(f"/usr/bin/python3 -m pip wheel --no-build-isolation --no-deps -w wheels {package} >/dev/null")
    os.system(f"cd {package} && /usr/bin/python3 -c \"from setuptools import build_meta; build_meta.build_sdist('{folder}/wheels')\"")
    shutil.rmtree(package)
    os.makedirs("simple/kvhello", exist_ok=True)
    links = "".join(f'<a href="../../wheels/{name}">{name}</a>' for name in sorted(os.listdir("wheels")))
    open("simple/kvhello/index.html", "w").write(f"<html><body>{links}</body></html>\n")
# A program's executable served as a debug symbol server serves it, by its build ID.
import re, subprocess
notes = subprocess.run(["readelf", "-n", "/usr/bin/ls"], capture_output=True, text=True).stdout
build_id = re.search(r"Build ID: ([0-9a-f]+)", notes)
if build_id:
    os.makedirs(f"buildid/{build_id.group(1)}", exist_ok=True)
    shutil.copy("/usr/bin/ls", f"buildid/{build_id.group(1)}/executable")
# Two modules for Deno to fetch by their URLs (its remote module cache).
os.makedirs("deno", exist_ok=True)
open("deno/greet.js", "w").write('export function greet(name) {\n  return `hello ${name}`;\n}\n')
open("deno/main.js", "w").write('import { greet } from "./greet.js";\nconsole.log(greet("kv"));\n')
# One PHP package served as a Composer repository serves it (its packages.json and a zip).
os.makedirs("composer", exist_ok=True)
if not os.path.exists("composer/kv-greet-1.0.0.zip"):
    import zipfile
    with zipfile.ZipFile("composer/kv-greet-1.0.0.zip", "w") as z:
        z.writestr("greet-1.0.0/composer.json", '{"name": "kv/greet", "autoload": {"psr-4": {"Kv\\\\Greet\\\\": "src/"}}}\n')
        z.writestr("greet-1.0.0/src/Greet.php", "<?php\nnamespace Kv\\Greet;\n\nfunction hello(): string { return 'hi'; }\n")
import hashlib, json
digest = hashlib.sha1(open("composer/kv-greet-1.0.0.zip", "rb").read()).hexdigest()
open("composer/packages.json", "w").write(json.dumps({"packages": {"kv/greet": {"1.0.0": {
    "name": "kv/greet", "version": "1.0.0", "autoload": {"psr-4": {"Kv\\Greet\\": "src/"}},
    "dist": {"type": "zip", "url": "http://127.0.0.1:18431/composer/kv-greet-1.0.0.zip", "shasum": digest}}}}}) + "\n")
