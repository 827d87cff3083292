# The user's files the fill scripts open: a note, a letter (ODT and PDF through the office suite),
# a sheet, a picture, a drawing, a tone and a short clip, made here, not fetched.
import math, os, struct, subprocess, sys, wave, zlib

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
path = lambda name: os.path.join(folder, name)

with open(path("note.txt"), "w") as f:
    f.write("Shopping: bread, milk\nCall the dentist on Monday\n")
with open(path("sheet.csv"), "w") as f:
    f.write("month,spent\n" + "".join(f"{m},{m * 37 % 101}\n" for m in range(1, 13)))

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
rows = b"".join(b"\x00" + bytes((x * 3 + y) % 256 for x in range(320 * 3)) for y in range(240))
with open(path("picture.png"), "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 320, 240, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
with open(path("drawing.svg"), "w") as f:
    f.write('<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">'
            '<circle cx="100" cy="100" r="80" fill="teal"/><text x="60" y="105">Hello</text></svg>\n')
with wave.open(path("tone.wav"), "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i * 440 * 2 * math.pi / 22050))) for i in range(22050 * 3)))
if not os.path.exists(path("clip.mkv")):
    subprocess.run(["mpv", "--really-quiet", "av://lavfi:testsrc=duration=4:size=320x240:rate=25",
                    "--o=" + path("clip.mkv")], check=False)
if not os.path.exists(path("letter.odt")):
    with open(path("letter.txt"), "w") as f:
        f.write("Dear reader,\n\nThis is a letter.\n")
    for kind in ("odt", "pdf"):
        subprocess.run(["soffice", "--headless", "--convert-to", kind, "--outdir", folder, path("letter.txt")],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
