"""A server we did not write for the upload tests: Python's http.server with the
python-multipart parser. Prints its port, answers one POST with a JSON list of the parts
it parsed (name, file name, size, SHA-1 of the data, the value of text fields), then exits."""
import hashlib
import http.server
import json
import sys

from multipart import parse_form


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        parts = []

        def on_field(field):
            value = field.value or b""
            parts.append({"name": field.field_name.decode("latin-1"), "value": value.decode("latin-1")})

        def on_file(file):
            file.file_object.seek(0)
            data = file.file_object.read()
            parts.append({
                "name": file.field_name.decode("latin-1"),
                "fileName": (file.file_name or b"").decode("latin-1"),
                "size": len(data),
                "sha1": hashlib.sha1(data).hexdigest(),
            })

        headers = {"Content-Type": self.headers["Content-Type"],
                   "Content-Length": self.headers["Content-Length"]}
        parse_form(headers, self.rfile, on_field, on_file)
        body = json.dumps({"parts": parts, "expect": self.headers.get("Expect")}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.handle_request()
