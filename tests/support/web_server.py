"""A server we did not write for the transport tests, answering as sites and proxies do:
Python's http.server with python-multipart. Prints its port and serves until killed.

POST /store...            parses the multipart body; answers 200 with what it parsed (JSON)
/redirect/CODE/REST       answers CODE with Location /REST (or the query's to=ADDRESS)
/basic/REST               wants Basic user:secret (realm "uploads"), then acts as /REST
/digest/REST              wants Digest user:secret (MD5, qop auth), then acts as /REST
/busy/N/WAIT/REST         answers 503 with Retry-After WAIT to the first N requests, then /REST
/status/CODE              answers CODE
GET /page/NAME            the test page tests/data/pages/NAME
GET /log                  every request so far, one a line: method, target, body length,
                          cookie, login scheme, proxy login, Idempotency-Key, Content-Type
                          (tab-separated, "-" for none; a login shows its scheme only)
GET anything else         200 "fetched PATH"
A request in absolute form (through a proxy) wants Proxy-Authorization Basic proxy:pass."""
import base64
import hashlib
import http.server
import json
import os
import re
import sys
import threading
import urllib.parse

from multipart import parse_form

USER, PASSWORD = "user", "secret"
PROXY_LOGIN = base64.b64encode(b"proxy:pass").decode()
NONCE = os.urandom(8).hex()
LOCK = threading.Lock()
LOG = []
BUSY = {}
PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "pages")


def digest_ok(header, method):
    if not header or not header.startswith("Digest "):
        return False
    fields = dict((k, v1 or v2) for k, v1, v2 in
                  re.findall(r'(\w+)=(?:"([^"]*)"|([^\s,]*))', header[7:]))
    if fields.get("username") != USER or fields.get("nonce") != NONCE:
        return False
    md5 = lambda text: hashlib.md5(text.encode()).hexdigest()
    ha1 = md5(f"{USER}:uploads:{PASSWORD}")
    ha2 = md5(f"{method}:{fields.get('uri', '')}")
    if fields.get("qop") == "auth":
        expected = md5(f"{ha1}:{NONCE}:{fields.get('nc')}:{fields.get('cnonce')}:auth:{ha2}")
    else:
        expected = md5(f"{ha1}:{NONCE}:{ha2}")
    return fields.get("response") == expected


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, code, body=b"", headers=()):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        target = self.path
        proxied = not target.startswith("/")
        length = int(self.headers.get("Content-Length") or 0)
        record = {"method": self.command, "target": target, "length": length,
                  "headers": {k.lower(): v for k, v in self.headers.items()}}
        if target != "/log":
            with LOCK:
                LOG.append(record)
        if proxied:
            if self.headers.get("Proxy-Authorization") != "Basic " + PROXY_LOGIN:
                self.rfile.read(length)
                return self.answer(407, "proxy login", [("Proxy-Authenticate", 'Basic realm="proxy"')])
            target = urllib.parse.urlsplit(target)._replace(scheme="", netloc="").geturl()
        url = urllib.parse.urlsplit(target)
        path = url.path
        if path == "/log":
            with LOCK:
                lines = []
                for r in LOG:
                    h = r["headers"]
                    scheme = (h.get("authorization") or "-").split(" ")[0]
                    lines.append("\t".join([r["method"], r["target"], str(r["length"]),
                                            h.get("cookie", "-"), scheme,
                                            "proxy-login" if "proxy-authorization" in h else "-",
                                            h.get("idempotency-key", "-"),
                                            h.get("content-type", "-")]))
            return self.answer(200, "".join(line + "\n" for line in lines))
        while True:
            if path.startswith("/basic/"):
                login = base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
                if self.headers.get("Authorization") != "Basic " + login:
                    self.rfile.read(length)
                    return self.answer(401, "login please",
                                       [("WWW-Authenticate", 'Basic realm="uploads"')])
                path = path[6:]
            elif path.startswith("/digest/"):
                if not digest_ok(self.headers.get("Authorization"), self.command):
                    self.rfile.read(length)
                    challenge = f'Digest realm="uploads", qop="auth", nonce="{NONCE}", algorithm=MD5'
                    return self.answer(401, "login please", [("WWW-Authenticate", challenge)])
                path = path[7:]
            elif path.startswith("/busy/"):
                _, _, count, wait, rest = path.split("/", 4)
                with LOCK:
                    seen = BUSY.get(path, 0)
                    BUSY[path] = seen + 1
                if seen < int(count):
                    self.rfile.read(length)
                    return self.answer(503, "busy", [("Retry-After", urllib.parse.unquote(wait))])
                path = "/" + rest
            else:
                break
        if path.startswith("/redirect/"):
            self.rfile.read(length)
            _, _, code, rest = path.split("/", 3)
            query = urllib.parse.parse_qs(url.query)
            location = query["to"][0] if "to" in query else "/" + rest
            return self.answer(int(code), "moved", [("Location", location)])
        if self.command == "GET" and path.startswith("/page/"):
            name = os.path.basename(path)
            with open(os.path.join(PAGES, name), "rb") as page:
                return self.answer(200, page.read(), [("Content-Type", "text/html; charset=utf-8")])
        if path.startswith("/status/"):
            self.rfile.read(length)
            return self.answer(int(path.split("/")[2]), "status " + path.split("/")[2])
        if self.command == "POST" and path.startswith("/store"):
            parts = []

            def on_field(field):
                parts.append({"name": field.field_name.decode("utf-8"),
                              "value": (field.value or b"").decode("utf-8")})

            def on_file(file):
                file.file_object.seek(0)
                data = file.file_object.read()
                parts.append({"name": file.field_name.decode("utf-8"),
                              "fileName": (file.file_name or b"").decode("utf-8"),
                              "size": len(data), "sha1": hashlib.sha1(data).hexdigest()})

            headers = {"Content-Type": self.headers["Content-Type"], "Content-Length": str(length)}
            parse_form(headers, self.rfile, on_field, on_file)
            record["parts"] = parts
            return self.answer(200, json.dumps({"stored": path, "parts": parts}),
                               [("Content-Type", "application/json")])
        self.rfile.read(length)
        return self.answer(200, f"fetched {path} by {self.command}")

    do_GET = do_POST = do_PUT = handle_any

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 2:
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
