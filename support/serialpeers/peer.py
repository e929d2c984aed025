#!/usr/bin/env python3
"""The device at the far end of a virtual serial pair, on stdin/stdout (socat's exec).

  echo    sends every byte straight back, as a loop-back plug does
  silent  takes everything and answers nothing, as a port with nothing attached
  modem   echoes and answers each command line with OK, as a modem does
  radio [SIZE]  a radio in clone mode (below), holding an image of SIZE bytes to begin with
          (byte i is (7 * i + 3) mod 255, so that none is 255; none when SIZE is left out)
  leaving echoes until an EOT byte (4) comes: it echoes what came before it and ends, as a
          device that is unplugged in the middle of a transfer (serial_map_returning brings
          a new one up on the same link)
  vanish  ends as soon as anything comes, as a device unplugged in the middle of a probe
  talker LOG  sends a byte every half second, never quiet for long, and appends what it is
          sent to the file LOG

The radio's clone protocol:
  host 'I'                         radio: its model name and '\\r'
  host 'W' n_hi n_lo data[n] sum   radio keeps the image; ACK (6), or NAK (21) when sum,
                                   the low byte of the sum of the data, is wrong
  host 'R'                         radio: n_hi n_lo data[n] sum of the image it keeps
"""
import os
import sys

ACK, NAK = 6, 21
MODEL = b"TX-2000"


def chunks():
    while True:
        data = os.read(0, 4096)
        if not data:
            return
        yield data


def send(data):
    while data:
        data = data[os.write(1, data):]


def echo():
    for data in chunks():
        send(data)


def silent():
    for _ in chunks():
        pass


def modem():
    for data in chunks():
        send(data)
        for _ in range(data.count(b"\r")):
            send(b"\r\nOK\r\n")


def leaving():
    for data in chunks():
        end = data.find(4)
        send(data if end < 0 else data[:end])
        if end >= 0:
            return


def vanish():
    for _ in chunks():
        return


def talker():
    import threading
    import time

    def listen():
        with open(sys.argv[2], "ab", buffering=0) as log:
            for data in chunks():
                log.write(data)

    threading.Thread(target=listen, daemon=True).start()
    while True:
        send(b"x")
        time.sleep(0.5)


def radio():
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    image = bytes((7 * i + 3) % 255 for i in range(size))
    pending = bytearray()
    for data in chunks():
        pending += data
        while pending:
            command = pending[0]
            if command == ord("I"):
                del pending[:1]
                send(MODEL + b"\r")
            elif command == ord("R"):
                del pending[:1]
                send(bytes([len(image) >> 8, len(image) & 0xFF]) + image + bytes([sum(image) & 0xFF]))
            elif command == ord("W"):
                if len(pending) < 3:
                    break
                size = pending[1] << 8 | pending[2]
                if len(pending) < 4 + size:
                    break
                block = bytes(pending[3:3 + size])
                good = pending[3 + size] == sum(block) & 0xFF
                del pending[:4 + size]
                if good:
                    image = block
                send(bytes([ACK if good else NAK]))
            else:
                del pending[:1]  # not a command: a radio in clone mode ignores it


if __name__ == "__main__":
    {"echo": echo, "silent": silent, "modem": modem, "radio": radio, "leaving": leaving, "talker": talker,
     "vanish": vanish}[sys.argv[1]]()
