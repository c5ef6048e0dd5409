#!/usr/bin/python3
"""A local HTTPS server for the tests of `bbshost questions fetch`: it stands in for the Open
Trivia Database's API and for a pack's address, with answers the test recorded in a scenario.

    https_pack_server.py --cert CERT --key KEY --scenario SCENARIO.json --log LOG

It listens on 127.0.0.1 on a port of the system's choosing and prints that port on a line of
its own once it listens. The scenario is {"pauseMs": N, "routes": {PATH: [ANSWER, ...]}}: the
requests of a path get its answers in order, the last one again and again. An answer is
{"status": 200, "type": "application/json", "json": ... | "body": "..." |
"repeat": ["text", times] | "stall": true}; a stalling answer reads the request and never
answers. Each request is logged as a JSON line {"path", "query", "early"}: early when it came
sooner than pauseMs after the answer before it went out.
"""
import argparse
import json
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STALL_SECONDS = 120


class Scenario:
    def __init__(self, path, log_path):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        self.pause = data.get("pauseMs", 0) / 1000.0
        self.routes = data.get("routes", {})
        self.taken = {}
        self.log = open(log_path, "a", encoding="utf-8")
        self.lock = threading.Lock()
        self.last_answer = None

    def next_answer(self, path, query):
        with self.lock:
            now = time.monotonic()
            early = self.last_answer is not None and now - self.last_answer < self.pause
            self.log.write(json.dumps({"path": path, "query": query, "early": early}) + "\n")
            self.log.flush()
            answers = self.routes.get(path)
            if not answers:
                return {"status": 404, "type": "text/plain", "body": "no such path"}
            taken = self.taken.get(path, 0)
            self.taken[path] = taken + 1
            return answers[min(taken, len(answers) - 1)]

    def answered(self):
        with self.lock:
            self.last_answer = time.monotonic()


def body_of(answer):
    if "json" in answer:
        return json.dumps(answer["json"]).encode("utf-8")
    if "repeat" in answer:
        text, times = answer["repeat"]
        return text.encode("utf-8") * times
    return answer.get("body", "").encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request.settimeout(30)
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError):
            self.handshake_failed = True
        else:
            self.handshake_failed = False
        super().setup()

    def handle(self):
        if not self.handshake_failed:
            try:
                super().handle()
            except (ssl.SSLError, OSError):
                pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        answer = self.server.scenario.next_answer(url.path, query)
        if answer.get("stall"):
            self.server.stop.wait(STALL_SECONDS)
            return
        body = body_of(answer)
        self.send_response(answer.get("status", 200))
        if answer.get("type"):
            self.send_header("Content-Type", answer["type"])
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        self.server.scenario.answered()
        self.close_connection = True

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.scenario = Scenario(args.scenario, args.log)
    server.stop = threading.Event()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.stop.set()


if __name__ == "__main__":
    sys.exit(main())
