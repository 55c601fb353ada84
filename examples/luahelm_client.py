#!/usr/bin/env python3
"""A small luahelm client: lists a module, calls string.upper, sets then gets a field.

Usage: luahelm_client.py NAME      (NAME: the name given to `luahelm run NAME`)

Only Python's standard library is used. docs/luahelm.md describes every byte sent here.
"""
import json
import os
import socket
import struct
import sys


def socket_path(name):
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    folder = os.path.join(runtime, "luahelm") if runtime else "/tmp/luahelm-%d" % os.geteuid()
    return os.path.join(folder, name)


def utf16(text):
    return text.encode("utf-16-le")


def named_integer(name, value):
    raw = utf16(name)
    return struct.pack("<i", len(raw)) + raw + struct.pack("<q", 4) + struct.pack("<i", value)


def named_string(name, value):
    if value == "":
        return b""  # an empty string is not written at all
    raw, data = utf16(name), utf16(value)
    return struct.pack("<i", len(raw)) + raw + struct.pack("<q", len(data)) + data


def frame(message_id, data):
    raw = utf16(message_id)
    return struct.pack("<q", len(raw)) + raw + struct.pack("<q", len(data)) + data


def read_exactly(sock, count):
    chunks = []
    while count > 0:
        piece = sock.recv(min(count, 65536))
        if not piece:
            raise ConnectionError("the host closed the connection")
        chunks.append(piece)
        count -= len(piece)
    return b"".join(chunks)


def read_frame(sock):
    (id_length,) = struct.unpack("<q", read_exactly(sock, 8))
    message_id = read_exactly(sock, id_length).decode("utf-16-le")
    (data_length,) = struct.unpack("<q", read_exactly(sock, 8))
    data = read_exactly(sock, data_length)
    values, at = {}, 0
    while at < len(data):
        (name_length,) = struct.unpack_from("<i", data, at)
        at += 4
        name = data[at:at + name_length].decode("utf-16-le")
        at += name_length
        (value_length,) = struct.unpack_from("<q", data, at)
        at += 8
        values[name] = data[at:at + value_length]
        at += value_length
    return message_id, values


class Host:
    """One connection; each request gets one answer frame."""

    def __init__(self, name, session=""):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(socket_path(name))
        self.session = session

    def request(self, command_id, command=""):
        data = named_integer("CmdID", command_id) + named_string("Command", command) + named_string(
            "SID", self.session)
        self.sock.sendall(frame("", data))
        message_id, values = read_frame(self.sock)
        if message_id != "ret":
            return None  # not served: wrong session id, or a command without an answer
        return values.get("json", b"").decode("utf-16-le")

    def close(self):
        self.sock.sendall(struct.pack("<q", -1))  # ends the connection
        self.sock.close()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: luahelm_client.py NAME")
    host = Host(sys.argv[1])
    try:
        listing = json.loads(host.request(1, "string"))
        print("string.upper is a", "function" if listing.get("upper") == 6 else "?")
        answer = json.loads(host.request(2, json.dumps(
            {"lib": "string", "field": "upper", "argc": 1, "arg1value": "hello"})))
        print("string.upper('hello') =", answer["res0value"])
        # settype chooses the kind; without it nothing is stored.
        host.request(3, json.dumps({"lib": "string", "field": "greeting", "method": "set",
                                    "settype": 4, "setvalue": "hi there"}))
        answer = json.loads(host.request(3, json.dumps(
            {"lib": "string", "field": "greeting", "method": "get"})))
        print("string.greeting =", answer["resvalue"], "(Lua type %d)" % answer["restype"])
    finally:
        host.close()


if __name__ == "__main__":
    main()
