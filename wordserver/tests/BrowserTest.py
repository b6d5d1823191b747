"""The browser client of wordserver, in headless Chromium driven over WebDriver: the page at / of
the HTTP port, its call-backs over WebSocket, the stop rule, a bad stop value, a long run, the
page under its Content-Security-Policy without an error in the browser's console, and a server
lost in the middle of a run; behind a proxy that carries no WebSocket, the same page over
the HTTP tunnel; and on a server that asks for a user name and password, the page signed in with
the browser's own credentials. Usage: BrowserTest.py <wordserver program> [test names]"""

import http.client
import http.server
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

FIRST_LINE = 'Original: "Once", Reverse: "ecnO"'


class Server:
    """A wordserver on free ports, serving until it is killed."""

    def __init__(self, program, *options):
        self.process = subprocess.Popen(
            [program, "--no-console", "--tcp-port", "0", "--http-port", "0", *options],
            stdout=subprocess.PIPE, text=True)
        self.port = None
        deadline = time.monotonic() + 60
        while self.port is None and time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("wordserver ended before it named its HTTP port")
            match = re.match(r"HTTP port (\d+)", line)
            if match:
                self.port = int(match.group(1))
        if self.port is None:
            raise RuntimeError("wordserver did not name its HTTP port")

    def kill(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.process.stdout.close()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(60)
            except subprocess.TimeoutExpired:
                pass
        self.kill()


class NoWebSocketProxy:
    """A reverse proxy in front of the server that passes plain HTTP requests and answers but no
    WebSocket: it refuses every upgrade with 502, as many proxies do."""

    HOP_BY_HOP = {"connection", "keep-alive", "upgrade", "transfer-encoding", "content-length", "date", "server"}

    def __init__(self, upstream_port=None):
        """The upstream may be given later (upstream_port), once the server knows the proxy's port."""
        self.refused_upgrades = 0
        self.upstream_port = upstream_port
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            upstream = None  # one upstream connection per client connection, as proxies keep them

            def setup(self):
                super().setup()
                # An answer's head and body are two writes: without this, each waits for an ack.
                self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.headers.get("Upgrade"):
                    proxy.refused_upgrades += 1
                    self.send_response(502)
                    self.send_header("Content-Length", "0")
                    self.send_header("Connection", "close")
                    self.end_headers()
                    self.close_connection = True
                    return
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                headers = {k: v for k, v in self.headers.items() if k.lower() not in proxy.HOP_BY_HOP}
                headers["Content-Length"] = str(len(body))
                if self.upstream is None:
                    self.upstream = http.client.HTTPConnection("127.0.0.1", proxy.upstream_port, timeout=60)
                try:
                    self.upstream.request(self.command, self.path, body=body, headers=headers)
                    answer = self.upstream.getresponse()
                    data = answer.read()
                except (OSError, http.client.HTTPException):
                    self.upstream.close()
                    self.send_response(502)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(answer.status)
                for name, value in answer.getheaders():
                    if name.lower() not in proxy.HOP_BY_HOP:
                        self.send_header(name, value)
                if answer.status not in (204, 304):
                    self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_POST = do_DELETE = do_GET

        class Listener(http.server.ThreadingHTTPServer):
            daemon_threads = True

            def handle_error(self, request, client_address):
                if not isinstance(sys.exc_info()[1], OSError):  # a browser that hangs up is no error
                    super().handle_error(request, client_address)

        self.server = Listener(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def open_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=800,600",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})  # the console, read by the tests
    return webdriver.Chrome(service=Service(shutil.which("chromedriver") or "chromedriver"), options=options)


class Page:
    def __init__(self, driver, server, port=None, credentials=""):
        self.driver = driver
        self.server = server
        # "name:password@": the browser signs in with them, and sends them again on the page's own
        # requests, the WebSocket handshake included.
        driver.get(f"http://{credentials}127.0.0.1:{port or server.port}/")
        self.wait(lambda: self.js("return document.readyState") == "complete")
        self.verse = self.memo()
        # Counts the WebSocket connections the page opens.
        self.js("""window.opened = 0; const Base = window.WebSocket;
                   window.WebSocket = class extends Base {
                     constructor(...args) { super(...args); ++window.opened; } };""")

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait(self, condition, timeout=60, what="the page"):
        WebDriverWait(self.driver, timeout, poll_frequency=0.02).until(
            lambda _: condition(), message=f"waiting for {what}")

    def next_frame(self):
        """Until the list has drawn what it was told before this."""
        self.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));")

    def transport(self):
        return self.driver.find_element(By.ID, "transport").text

    def memo(self):
        return self.js("return document.getElementById('memo').value")

    def set_memo(self, text):
        self.js("document.getElementById('memo').value = arguments[0]", text)

    def set_stop_after(self, text):
        edit = self.driver.find_element(By.ID, "stopAfter")
        edit.clear()
        edit.send_keys(text)

    def click(self):
        self.driver.find_element(By.ID, "reverse").click()

    def fresh_list(self):
        """Leaves one line in the list, so that a new run's lines can be told from the last's."""
        self.set_memo("a")
        self.set_stop_after("1")
        self.click()
        check(self.message() == "Count: 1" and self.lines() == 1, "a run of one word")

    def wait_for_lines(self, count):
        """Until more than count lines are listed; fails with the message if one shows first."""
        self.wait(lambda: self.lines() > count or self.js("return document.getElementById('message').open"),
                  60, "the first lines")
        if self.lines() <= count:
            raise AssertionError("finished too soon to watch: " + self.message())

    def lines(self):
        return int(self.js("return document.getElementById('list').dataset.lines"))

    def rendered_rows(self):
        # Read in one step: the rows are redrawn while a run goes on.
        return self.js("return [...document.querySelectorAll('#list .line')].map((row) => row.textContent)")

    def top_row(self):
        self.js("document.getElementById('list').scrollTop = 0")
        time.sleep(0.1)  # one animation frame draws the rows
        rows = self.rendered_rows()
        return rows[0] if rows else None

    def message(self, timeout=120):
        """The text of the message box once it shows; closes it."""
        self.wait(lambda: self.js("return document.getElementById('message').open"), timeout, "the message box")
        text = self.driver.find_element(By.CSS_SELECTOR, "#message p").text
        self.driver.find_element(By.CSS_SELECTOR, "#message button").click()
        return text


def many_words(prefix, count):
    """count words in lines of ten."""
    return "\n".join(" ".join(f"{prefix}{i}" for i in range(line, min(line + 10, count)))
                     for line in range(0, count, 10))


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def test_the_form(page):
    check(page.driver.title == "Reverse Strings Client", "title " + page.driver.title)
    check(page.memo().startswith("  Once upon a midnight dreary, while I pondered, weak and weary,\n"),
          "the sample verse: " + page.memo()[:80])
    check(page.driver.find_element(By.CSS_SELECTOR, "label[for=stopAfter]").text == "Stop after", "caption")
    check(page.driver.find_element(By.ID, "stopAfter").get_attribute("value") == "10000", "stop value")
    check(page.driver.find_element(By.ID, "reverse").text == "Reverse Strings", "button caption")


def test_stop_after_three_and_the_answer_in_place_of_the_text(page):
    verse = page.memo()
    check(page.transport() == "Not connected yet", "transport " + page.transport())
    page.set_stop_after("3")
    page.click()
    check(page.message() == "Count: 3", "count")
    check(page.transport() == "Connected over WebSocket", "transport " + page.transport())
    check(page.lines() == 3, f"{page.lines()} lines")
    check(page.top_row() == FIRST_LINE, f"first line {page.top_row()!r}")
    check(page.rendered_rows()[2] == 'Original: "a", Reverse: "a"', f"third line {page.rendered_rows()}")
    check(page.memo() == verse.replace("Once upon", "ecnO nopu", 1), "answer " + page.memo()[:80])


def test_zero_or_less_never_stops_and_a_second_click_sends_the_answer_back(page):
    verse = page.memo()
    counts = []
    for stop in ("0", "-7"):
        page.set_stop_after(stop)
        page.click()
        counts.append(page.message())
        check(page.lines() > 1000, f"{page.lines()} lines with {stop}")
    check(counts[0] == counts[1] == f"Count: {page.lines()}", f"counts {counts}, {page.lines()} lines")
    check(page.memo() == verse, "reversed twice, the text is back: " + page.memo()[:80])


def test_a_non_number_is_refused_and_the_list_is_cleared(page):
    for text in ("abc", "12x", "", "99999999999"):
        page.fresh_list()
        verse = page.memo()
        page.set_stop_after(text)
        page.click()
        message = page.message()
        check(message == f"'{text}' is not a valid integer value", "message " + message)
        check(page.memo() == verse, "the text changed")
        page.next_frame()
        check(page.lines() == 0 and page.rendered_rows() == [], f"the last run's lines stay: {page.rendered_rows()}")


def test_the_live_list_of_a_long_run(page):
    words = 20000
    page.fresh_list()
    page.set_memo(many_words("w", words))
    page.set_stop_after("0")
    page.click()
    # Mid-run: lines arrive while the call is in progress, the newest in view, few rows drawn.
    page.wait_for_lines(100)
    check(page.js("return document.getElementById('reverse').disabled"), "the button is enabled mid-run")
    rows = page.rendered_rows()
    check(0 < len(rows) < 100, f"{len(rows)} rows drawn")
    pair = re.fullmatch(r'Original: "(w\d+)", Reverse: "(\d+w)"', rows[-1])
    check(pair and pair.group(2) == pair.group(1)[::-1], "row " + rows[-1])
    check(page.memo().startswith("w0 w1 "), "the text changed mid-run")
    check(page.message() == f"Count: {words}", "count")
    check(page.lines() == words, f"{page.lines()} lines")
    check(page.memo().startswith("0w 1w 2w "), "answer " + page.memo()[:40])
    check(page.top_row() == 'Original: "w0", Reverse: "0w"', "first row")


# A megabyte of text: the sample verse again and again. The desktop client's benchmark sends the same.
VERSE_COPIES = 163


def run_a_megabyte(page):
    """One run of the whole megabyte, no stop; gives the number of words and the seconds it took."""
    page.set_memo(page.verse * VERSE_COPIES)
    page.set_stop_after("0")
    start = time.monotonic()
    page.click()
    message = page.message(timeout=900)
    seconds = time.monotonic() - start
    match = re.fullmatch(r"Count: (\d+)", message)
    check(match, "message " + message)
    return int(match.group(1)), seconds


def test_a_megabyte_text_runs_whole(page):
    words, seconds = run_a_megabyte(page)
    print(f"     a megabyte: {words} words in {seconds:.1f} s")
    check(words > 150000 and page.lines() == words, f"{words} words, {page.lines()} lines")
    check(page.top_row() == FIRST_LINE, "first row")
    answer = page.memo()
    check(len(answer) == len(page.verse) * VERSE_COPIES and answer.startswith("  ecnO nopu a "), "answer " + answer[:40])


def test_the_list_draws_only_the_rows_in_view_of_100000(page):
    rows = page.js("""
        const box = document.body.appendChild(document.createElement("div"));
        box.style.cssText = "position: fixed; top: 0; left: 0; width: 300px; height: 200px; overflow-y: auto";
        return import("/wordlist.js").then(async ({ WordList }) => {
          const list = new WordList(box);
          for (let i = 0; i < 100000; ++i) list.add("line " + i);
          const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
          await frame();
          const atEnd = [...box.querySelectorAll(".line")].map((row) => row.textContent);
          box.scrollTop = 50000 * 16;
          await frame();
          const inMiddle = [...box.querySelectorAll(".line")].map((row) => row.textContent);
          box.remove();
          return [atEnd, inMiddle];
        });""")
    at_end, in_middle = rows
    check(0 < len(at_end) < 30 and at_end[-1] == "line 99999", f"rows at the end {at_end[-3:]} of {len(at_end)}")
    check(0 < len(in_middle) < 30 and in_middle[0] == "line 50000", f"rows in the middle {in_middle[:3]}")


def console_errors(page):
    """What the console got since it was last read: errors, and reports of the page's policy."""
    return [entry["message"] for entry in page.driver.get_log("browser")
            if entry["level"] == "SEVERE" or "Content Security Policy" in entry["message"]]


def test_the_page_runs_under_its_policy_without_console_errors(page):
    with urllib.request.urlopen(f"http://127.0.0.1:{page.server.port}/") as answer:
        policy = answer.headers["Content-Security-Policy"] or ""
    check("script-src 'self'" in policy and "frame-ancestors 'none'" in policy, "policy " + policy)
    # Everything the tests before did (the page's load, its runs, its list) has left the console clean.
    errors = console_errors(page)
    check(not errors, f"console errors: {errors}")
    # The policy is the page's: a script put into it is not run, and the console says so.
    ran = page.js("""const script = document.createElement("script");
                     script.textContent = "window.injected = true";
                     document.head.appendChild(script);
                     return window.injected === true;""")
    check(not ran, "an inline script ran")
    check(any("Content Security Policy" in message for message in console_errors(page)),
          "the refused script was not reported")


def test_a_lost_connection_shows_an_error_and_leaves_the_text(page):
    text = many_words("x", 20000)
    page.fresh_list()
    page.set_memo(text)
    page.set_stop_after("0")
    page.click()
    page.wait_for_lines(100)
    page.server.kill()
    message = page.message()
    check("lost" in message, "message " + message)
    check(page.memo() == text, "the text changed")
    check(page.lines() > 100, "the lines so far are gone")
    check(not page.js("return document.getElementById('reverse').disabled"), "the button stays disabled")
    lines = page.lines()
    page.click()  # a server out of reach leaves the list as it was
    message = page.message()
    check("connect" in message, "message " + message)
    page.next_frame()
    check(page.lines() == lines and page.memo() == text, "list or text changed")


def test_without_websocket_the_page_runs_the_word_stream_over_the_tunnel(page):
    words = 3000
    check(page.transport() == "Not connected yet", "transport " + page.transport())
    page.set_memo(many_words("t", words))
    page.set_stop_after("0")
    page.click()
    page.wait_for_lines(100)
    check(page.transport() == "Connected over HTTP tunnel", "transport " + page.transport())
    check(page.message() == f"Count: {words}", "count")
    check(page.lines() == words, f"{page.lines()} lines")
    check(page.memo().startswith("0t 1t 2t "), "answer " + page.memo()[:40])
    check(page.top_row() == 'Original: "t0", Reverse: "0t"', "first row")
    check(page.proxy.refused_upgrades >= 1, "the page never asked for a WebSocket")
    # The stop rule: the second call-back answers false, and the text from that word on comes back
    # as it was.
    page.set_memo("ab cd ef gh")
    page.set_stop_after("2")
    page.click()
    check(page.message() == "Count: 2" and page.lines() == 2, f"stopped at {page.lines()} lines")
    check(page.memo() == "ba cd ef gh", "answer " + page.memo())


USER, PASSWORD = "ann", "ann's pass"


def users_file(directory):
    """A users file of one user, its password hashed as an administrator would (openssl passwd -6)."""
    digest = subprocess.run(["openssl", "passwd", "-6", "-stdin"], input=PASSWORD, capture_output=True,
                            text=True, check=True).stdout.strip()
    path = os.path.join(directory, "users")
    with open(path, "w") as file:
        file.write(f"{USER}:{digest}\n")
    return path


def test_signed_in_the_page_runs_the_word_stream_over_its_websocket(page):
    try:
        urllib.request.urlopen(f"http://127.0.0.1:{page.server.port}/")
        raise AssertionError("the page was served without a password")
    except urllib.error.HTTPError as refusal:
        check(refusal.code == 401, f"status {refusal.code}")
        check(refusal.headers["WWW-Authenticate"].startswith("Basic "), "no Basic challenge")
    page.set_memo("ab cd ef")
    page.set_stop_after("0")
    page.click()
    check(page.message() == "Count: 3" and page.lines() == 3, f"{page.lines()} lines")
    check(page.transport() == "Connected over WebSocket", "transport " + page.transport())
    check(page.memo() == "ba dc fe", "answer " + page.memo())


def run_tests(tests, page, only):
    failures = 0
    for test in tests:
        if only and test.__name__ not in only:
            continue
        try:
            test(page)
            print("ok  ", test.__name__, flush=True)
        except Exception:
            failures += 1
            print("FAIL", test.__name__, flush=True)
            traceback.print_exc()
    return failures


# In this order: the first sees the page as loaded, the last kills its server.
DIRECT_TESTS = (test_the_form, test_stop_after_three_and_the_answer_in_place_of_the_text,
                test_zero_or_less_never_stops_and_a_second_click_sends_the_answer_back,
                test_a_non_number_is_refused_and_the_list_is_cleared,
                test_the_live_list_of_a_long_run, test_a_megabyte_text_runs_whole,
                test_the_list_draws_only_the_rows_in_view_of_100000,
                test_the_page_runs_under_its_policy_without_console_errors,
                test_a_lost_connection_shows_an_error_and_leaves_the_text)
PROXIED_TESTS = (test_without_websocket_the_page_runs_the_word_stream_over_the_tunnel,)
SIGNED_IN_TESTS = (test_signed_in_the_page_runs_the_word_stream_over_its_websocket,)


def run_a_bare_megabyte(page):
    """The same megabyte through remoting.js from the page, with a call-back that does nothing: what
    the browser's transport allows, the page's list and text aside. Gives words and seconds."""
    page.driver.set_script_timeout(900)
    words, milliseconds = page.driver.execute_async_script("""
        const [text, done] = arguments;
        import("/remoting.js").then(async ({ RemotingConnection, Value }) => {
          const link = await RemotingConnection.open();
          let words = 0;
          const start = performance.now();
          await link.call("TServerMethods.ReverseWordsInStream",
                          [() => { ++words; return true; }, Value.stream(new TextEncoder().encode(text))]);
          const milliseconds = performance.now() - start;
          link.close();
          done([words, milliseconds]);
        });""", (page.verse * VERSE_COPIES).replace("\n", "\r\n"))
    return words, milliseconds / 1000


def run_a_floor_megabyte(page):
    """The same megabyte with the leanest client the protocol allows in a page: the call frame sent,
    then each call-back answered true with one frame made beforehand, nothing decoded but a frame's
    kind. What this browser's WebSocket and the server give in lockstep, whatever a page does:
    the page cannot be faster than this. Gives words and seconds."""
    page.driver.set_script_timeout(900)
    words, milliseconds = page.driver.execute_async_script("""
        const [text, done] = arguments;
        import("/remoting.js").then(({ FrameKind, ValueKind, Value, callFrame, answerFrame }) => {
          const socket = new WebSocket(`ws://${location.host}/remoting/ws`);
          socket.binaryType = "arraybuffer";
          const yes = answerFrame(true);
          let words = 0, start;
          socket.onopen = () => {
            start = performance.now();
            socket.send(callFrame("TServerMethods.ReverseWordsInStream",
              [{ kind: ValueKind.Callback, bytes: new Uint8Array(0) }, Value.stream(new TextEncoder().encode(text))]));
          };
          socket.onmessage = (event) => {
            if (new Uint8Array(event.data, 4, 1)[0] === FrameKind.Callback) {
              ++words;
              socket.send(yes);
              return;
            }
            socket.onclose = null;
            socket.close();
            done([words, performance.now() - start]);
          };
          socket.onclose = () => done([words, -1]);
        });""", (page.verse * VERSE_COPIES).replace("\n", "\r\n"))
    check(milliseconds > 0, "the floor run lost its connection")
    return words, milliseconds / 1000


def bench(port):
    """The megabyte run on the page of the server at port, the bare one and the floor: prints
    words=N seconds=S bare_words=N bare_seconds=S floor_words=N floor_seconds=S."""
    profile = tempfile.mkdtemp(prefix="browser-bench-")
    driver = open_browser(profile)
    try:
        page = Page(driver, None, port)
        words, seconds = run_a_megabyte(page)
        bare_words, bare_seconds = run_a_bare_megabyte(page)
        floor_words, floor_seconds = run_a_floor_megabyte(page)
        print(f"words={words} seconds={seconds:.3f} bare_words={bare_words} bare_seconds={bare_seconds:.3f} "
              f"floor_words={floor_words} floor_seconds={floor_seconds:.3f}")
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


def main():
    """BrowserTest.py <wordserver program> [test names]: all tests, or those named.
    BrowserTest.py --bench <HTTP port>: the megabyte run against a server already running."""
    if sys.argv[1] == "--bench":
        return bench(int(sys.argv[2]))
    program, only = sys.argv[1], set(sys.argv[2:])
    profile = tempfile.mkdtemp(prefix="browser-test-")
    # The page behind the proxy comes from the proxy's port: the server is told that name of its own.
    proxy = NoWebSocketProxy()
    servers, driver = [Server(program), Server(program, "--server-name", f"127.0.0.1:{proxy.port}"),
                       Server(program, "--users", users_file(profile))], None
    proxy.upstream_port = servers[1].port
    failures = 0
    try:
        driver = open_browser(profile)
        failures += run_tests(DIRECT_TESTS, Page(driver, servers[0]), only)
        page = Page(driver, servers[1], proxy.port)
        page.proxy = proxy
        failures += run_tests(PROXIED_TESTS, page, only)
        signed_in = Page(driver, servers[2], credentials=f"{USER}:{urllib.parse.quote(PASSWORD)}@")
        failures += run_tests(SIGNED_IN_TESTS, signed_in, only)
    finally:
        if driver:
            driver.quit()
        if proxy:
            proxy.stop()
        for server in servers:
            server.stop()
        shutil.rmtree(profile, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
