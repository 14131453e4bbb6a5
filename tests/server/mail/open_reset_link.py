#!/usr/bin/python3
"""Opens a password reset link in headless chromium, as its reader would.

open_reset_link.py LINK WEAK_PASSWORD NEW_PASSWORD SCREENSHOT_DIR
Types a weak password first (the page must refuse it), then the new one twice, then opens
the link again (the page must say it has been used) and one cut short (unknown). Saves a
screenshot of each page.
Exit 0 when every page said what it should; otherwise prints why and exits 1.
"""
import os
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import WebDriverWait

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--window-size=900,700"]


def fail(text):
    print("ECHEC: " + text, flush=True)
    sys.exit(1)


def main():
    link, weak, new, shots = sys.argv[1:5]
    os.makedirs(shots, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="orvanel-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in FLAGS + ["--user-data-dir=" + profile]:
        options.add_argument(flag)
    # The server's certificate is the tests' own, self-signed.
    options.accept_insecure_certs = True
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        def submit(password, confirmation):
            page = driver.find_element(By.TAG_NAME, "html")
            driver.find_element(By.ID, "motdepasse").send_keys(password)
            driver.find_element(By.ID, "confirmation").send_keys(confirmation)
            driver.find_element(By.ID, "valider").click()
            # click() does not wait for the answer page: a loaded machine reads the old one.
            WebDriverWait(driver, 60).until(expected_conditions.staleness_of(page))
            WebDriverWait(driver, 60).until(lambda d: d.execute_script("return document.readyState") == "complete")

        driver.get(link)
        if driver.find_element(By.TAG_NAME, "h1").text != "Nouveau mot de passe":
            fail("the form did not show: " + driver.page_source[:500])
        driver.save_screenshot(os.path.join(shots, "password_reset_page.png"))

        submit(weak, weak)
        error = driver.find_element(By.ID, "erreur").text
        if "au moins 6 caracteres" not in error:
            fail("a weak password was not refused: " + error)
        driver.save_screenshot(os.path.join(shots, "password_reset_weak_password.png"))

        submit(new, new)
        if driver.find_element(By.TAG_NAME, "h1").text != "Mot de passe change":
            fail("the password was not changed: " + driver.find_element(By.TAG_NAME, "body").text[:500])
        driver.save_screenshot(os.path.join(shots, "password_reset_done.png"))

        driver.get(link)
        if driver.find_element(By.TAG_NAME, "h1").text != "Lien deja utilise":
            fail("a used link opened again: " + driver.page_source[:500])
        driver.save_screenshot(os.path.join(shots, "password_reset_link_used.png"))
        # A link cut short in the mail: no token is that.
        driver.get(link[:-5])
        if driver.find_element(By.TAG_NAME, "h1").text != "Lien inconnu":
            fail("a made-up link opened: " + driver.page_source[:500])
        driver.save_screenshot(os.path.join(shots, "password_reset_link_unknown.png"))
        if driver.get_cookies():
            fail("the page set cookies: %r" % driver.get_cookies())
    finally:
        driver.quit()
    print("ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
