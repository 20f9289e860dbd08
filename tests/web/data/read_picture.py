# Decodes a picture with Pillow and prints its format, width and height on
# one line, then one line "r g b a" for each "x,y" given.
import sys

from PIL import Image

image = Image.open(sys.argv[1])
image.load()
print(image.format, image.size[0], image.size[1])
pixels = image.convert("RGBA")
for point in sys.argv[2:]:
    x, y = (int(v) for v in point.split(","))
    print(*pixels.getpixel((x, y)))
