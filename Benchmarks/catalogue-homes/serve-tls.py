# Usage: serve-tls.py (after openssl req -x509 -newkey rsa:2048 -nodes -keyout /srv/kvtls/key.pem
#   -out /srv/kvtls/cert.pem -days 30 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1).
# The local site over TLS, its answers cacheable as a package index's are, for pip's HTTP cache.
import http.server, ssl, functools

class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "max-age=600, public")
        super().end_headers()

server = http.server.ThreadingHTTPServer(("127.0.0.1", 18432), functools.partial(Handler, directory="/srv/kvsite"))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain("/srv/kvtls/cert.pem", "/srv/kvtls/key.pem")
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
