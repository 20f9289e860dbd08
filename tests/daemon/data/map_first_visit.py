#!/usr/bin/python3
# A new user's first look at a map: headless Chromium with a new, empty
# profile (no cookie of ours yet) opens the map's page and compares the
# picture it shows with the PNG form of the same picture, both drawn by the
# browser. Prints one "name|value" line each, for the C++ test to judge.
#   map_first_visit.py <port> <profile folder> <user> <password> <page path>
import json
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

port, profile, user, password, path = sys.argv[1:6]


def say(name, value):
    print("%s|%s" % (name, json.dumps(value)), flush=True)


options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile):
    options.add_argument(arg)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
driver.set_page_load_timeout(60)
driver.set_script_timeout(60)
try:
    driver.get("http://%s:%s@127.0.0.1:%s%s" % (user, password, port, path))
    # The picture has loaded or failed once "complete" is true.
    WebDriverWait(driver, 60).until(lambda d: d.execute_script("return document.images[0].complete;"))
    say("image", driver.execute_script(
        "var i = document.images[0]; return [i.getAttribute('src'), i.naturalWidth, i.naturalHeight];"))
    say("compared", driver.execute_async_script("""
        var done = arguments[arguments.length - 1];
        var shown = document.images[0];
        if (!shown.naturalWidth) { done(["no picture"]); return; }
        function pixels(img) {
            var c = document.createElement('canvas');
            c.width = img.naturalWidth;
            c.height = img.naturalHeight;
            var x = c.getContext('2d');
            x.drawImage(img, 0, 0);
            return x.getImageData(0, 0, c.width, c.height).data;
        }
        var png = new Image();
        png.onerror = function() { done(["no PNG"]); };
        png.onload = function() {
            if (png.naturalWidth != shown.naturalWidth || png.naturalHeight != shown.naturalHeight) {
                done(["sizes differ", png.naturalWidth, png.naturalHeight]);
                return;
            }
            var a = pixels(shown), b = pixels(png), sum = 0, colours = new Set();
            for (var i = 0; i < a.length; i += 4) {
                for (var k = 0; k < 3; k++) sum += Math.abs(a[i + k] - b[i + k]);
                colours.add((b[i] >> 3) + ',' + (b[i + 1] >> 3) + ',' + (b[i + 2] >> 3));
            }
            done(["ok", sum / (3 * a.length / 4), colours.size]);
        };
        png.src = '*map.png';
    """))
    say("done", True)
finally:
    driver.quit()
