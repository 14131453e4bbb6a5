#!/usr/bin/python3
"""A local SMTP relay for the account mail tests (aiosmtpd).

Each mail taken is written to MAILDIR as NNN.eml (as received) and NNN.txt (its plain text
part, decoded), renamed into place once whole. A recipient whose local part starts with
"refuse" is answered 550. With --kill-pid-file, once a mail is written and before the relay
answers, the process whose id that file holds is killed (SIGKILL) and the file removed: the
sender dies between the relay's acceptance and its own record of it.
Prints "ready" once listening; runs until terminated.
"""
import argparse
import email
import email.policy
import os
import signal
import sys
import threading

from aiosmtpd.controller import Controller


class Keeper:
    def __init__(self, maildir, kill_pid_file):
        self.maildir = maildir
        self.kill_pid_file = kill_pid_file
        self.count = 0
        self.lock = threading.Lock()

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.split("@")[0].startswith("refuse"):
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            number = self.count
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        text = message.get_body(preferencelist=("plain",)).get_content()
        base = os.path.join(self.maildir, "%03d" % number)
        for suffix, data in ((".eml", envelope.original_content), (".txt", text.encode("utf-8"))):
            with open(base + suffix + ".part", "wb") as out:
                out.write(data)
        # The text last: a reader that sees it finds the message beside it.
        os.rename(base + ".eml.part", base + ".eml")
        os.rename(base + ".txt.part", base + ".txt")
        if self.kill_pid_file and os.path.exists(self.kill_pid_file):
            with open(self.kill_pid_file) as pid_file:
                pid = int(pid_file.read().strip())
            os.remove(self.kill_pid_file)
            os.kill(pid, signal.SIGKILL)
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--kill-pid-file")
    options = parser.parse_args()
    os.makedirs(options.maildir, exist_ok=True)
    controller = Controller(Keeper(options.maildir, options.kill_pid_file), hostname=options.host, port=options.port)
    controller.start()
    print("ready", flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
