#!/usr/bin/python3
# Drives headless Chromium through WebDriver over the test's web server and
# prints what it saw, one "name|value" line each, for the C++ test to judge.
#   browser_check.py <port> <profile folder> <evil user>
import json
import sys
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

port, profile, evil_user = sys.argv[1], sys.argv[2], sys.argv[3]
base = "http://127.0.0.1:%s" % port


def creds(user, password="pw"):
    return "http://%s:%s@127.0.0.1:%s" % (urllib.parse.quote(user, safe=""), password, port)


def say(name, value):
    print("%s|%s" % (name, json.dumps(value)), flush=True)


options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for arg in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--user-data-dir=" + profile):
    options.add_argument(arg)
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
driver.set_page_load_timeout(120)
try:
    # Before any page of ours: what Chromium asks for pictures, and how a
    # picture comes without the cookie.
    driver.get(base + "/~image/!blank.gif")
    fetch_type = ("return fetch(location.origin + arguments[0], {credentials: 'same-origin'})"
                  ".then(r => r.headers.get('content-type'));")
    say("png_before_cookie", driver.execute_script(fetch_type, "/~image/!pngerror.png"))

    driver.get(base + "/")
    say("root_url", driver.current_url)
    say("root_title", driver.title)
    say("root_source_has_directive", "#title" in driver.page_source or "#version" in driver.page_source)
    say("guest_mode", driver.find_element(By.TAG_NAME, "body").text)
    say("png_after_cookie", driver.execute_script(fetch_type, "/~image/!pngerror.png"))

    driver.get(creds("ann") + "/~admin/!index.html")
    say("admin_mode", driver.find_element(By.TAG_NAME, "body").text)

    driver.get(creds("ann") + "/Lab/document/_/device_list.html")
    images = driver.execute_script(
        "return Array.from(document.images).map(i => [i.getAttribute('src'), i.complete, i.naturalWidth]);")
    say("device_list_images", images)
    listing = driver.current_url
    driver.find_element(By.LINK_TEXT, "core").click()
    # The click's page, however long a busy machine takes to load it.
    WebDriverWait(driver, 60).until(lambda d: d.current_url != listing and d.execute_script(
        "return document.readyState;") == "complete")
    say("clicked_heading", driver.find_element(By.TAG_NAME, "h1").text)
    say("clicked_url", driver.current_url)

    driver.get(creds("ann") + "/Lab/document/_/map.html")
    say("map_image", driver.execute_script(
        "var i = document.images[0]; return [i.getAttribute('src'), i.complete, i.naturalWidth];"))
    say("map_png_type", driver.execute_script(fetch_type, "/Lab/document/_/*map.png"))

    driver.get(creds("ann") + "/~admin/error_screen.html?REFRESH=1%20Minute")
    say("refresh", driver.execute_script(
        "var m = document.querySelector('meta[http-equiv=\"Refresh\"]'); return m ? m.getAttribute('content') : null;"))

    # Hostile query, map and user names: shown as text, never run.
    driver.get(creds(evil_user) + "/~admin/test.html?x=<script>window.pwned=1</script>")
    say("xss_query_pwned", driver.execute_script("return typeof window.pwned;"))
    say("xss_query_text", driver.find_element(By.TAG_NAME, "body").text)
    evil_map = urllib.parse.quote("<img src=x onerror=window.pwned=1>", safe="")
    driver.get(creds(evil_user) + "/" + evil_map + "/document/_/map.html")
    time.sleep(0.5)
    say("xss_map_pwned", driver.execute_script("return typeof window.pwned;"))
    say("xss_map_text", driver.find_element(By.TAG_NAME, "body").text)
    driver.get(creds(evil_user) + "/~admin/map_screen.html")
    time.sleep(0.5)
    say("xss_index_pwned", driver.execute_script("return typeof window.pwned;"))
    say("xss_index_text", driver.find_element(By.TAG_NAME, "body").text)
    say("done", True)
finally:
    driver.quit()
