#!/usr/bin/env python3
"""Network printers for the outage walk, and the reading of what they took.

  printer_listeners.py FOLDER NAME...   one listener per name on a free loopback port ("NAME PORT"
                                        on stdout); each connection's bytes go to FOLDER/NNN-NAME.bin
  printer_listeners.py --decode FILE    the ticket's text, ESC/POS commands left out
"""
import socket
import sys
import threading

# Bytes of parameters after ESC x / GS x, for the commands the tickets use.
ESC_ARGS = {b'@': 0, b'!': 1, b'E': 1, b'a': 1, b'd': 1, b'-': 1, b'G': 1, b'M': 1, b't': 1, b'p': 3, b'J': 1, b'2': 0, b'3': 1}
GS_ARGS = {b'!': 1, b'V': None, b'B': 1, b'r': 1, b'L': 2, b'W': 2, b'h': 1, b'w': 1, b'H': 1, b'f': 1}


def decode(data):
    text = bytearray()
    i = 0
    while i < len(data):
        byte = data[i:i + 1]
        if byte == b'\x1b' and i + 1 < len(data):
            command = data[i + 1:i + 2]
            i += 2 + ESC_ARGS.get(command, 0)
        elif byte == b'\x1d' and i + 1 < len(data):
            command = data[i + 1:i + 2]
            if command == b'V':
                # Cut: one mode byte, and a feed byte for modes 65 and 66.
                mode = data[i + 2] if i + 2 < len(data) else 0
                i += 3 + (1 if mode in (65, 66) else 0)
                text += b'\n[coupe]\n'
            else:
                i += 2 + GS_ARGS.get(command, 0)
        elif byte in (b'\n', b'\r') or byte >= b' ':
            text += byte
            i += 1
        else:
            i += 1
    return text.decode('cp858', errors='replace')


def serve(folder, name, counter, lock):
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', 0))
    server.listen(8)
    print(name, server.getsockname()[1], flush=True)
    while True:
        connection, _ = server.accept()
        chunks = []
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
        connection.close()
        data = b''.join(chunks)
        if not data:
            continue
        with lock:
            counter[0] += 1
            number = counter[0]
        with open('%s/%03d-%s.bin' % (folder, number, name), 'wb') as out:
            out.write(data)


def main():
    if sys.argv[1] == '--decode':
        with open(sys.argv[2], 'rb') as ticket:
            print(decode(ticket.read()))
        return
    counter = [0]
    lock = threading.Lock()
    threads = [threading.Thread(target=serve, args=(sys.argv[1], name, counter, lock), daemon=True) for name in sys.argv[2:]]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


if __name__ == '__main__':
    main()
