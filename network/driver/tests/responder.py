#!/usr/bin/python3
"""A small EtherNet/IP adapter for the driver's tests.

Answers ListIdentity (UDP 44818, from its own address), RegisterSession, SendRRData and SendUnitData
(TCP 44818), class-3 Forward_Open and Forward_Close, and Get_Attributes_All / Get_Attribute_Single of
the Identity, Connection Manager, TCP/IP Interface and Ethernet Link objects and of the module's
vendor classes 0x300-0x302. Class 0x65 answers after 1.5 s (or once the test releases it, --gate),
class 0x66 never, class 0x67 with encapsulation status 0x64 and no body. Class 0x69 answers with a bad
reply chosen by the instance: 1 an encapsulation length 200 bytes longer than the frame, 2 a reply service
that is not the request's (0x81), 3 the request's service without the reply bit, 4 an empty Message Router
reply, 5 a one-byte one. --refuse-register N refuses the first N RegisterSession requests (status 0x69);
--ignore-register N never answers the first N (the connection stays open, read and silent). Class 0x64 instance 1 answers
Get_Attribute_Single attribute n with a reply of 509 + n bytes (attribute 2 makes a 512-byte reply).
As a modular adapter: --slots N gives it a backplane (class 0x68 instance 1 answers Get_Attributes_All
with the slot count and the chassis identity) whose modules answer Identity requests routed to them by
Unconnected_Send (port 1, link address = slot), those of --bad-slots with general status 0x05; --modular
HEX is the reply to Get_Attribute_Single of class 4, instance 0x66, attribute 3 (a modular query).
--host-name replaces the TCP/IP object's host name; --product-code and --product-name its identity's product
(ListIdentity and the Identity object), for a device no library file describes; --vendor its vendor id. --module-info FILE sets the module information
of class 0x300 (state word, configuration version, CRC-32, count, running-connection bitmap, final
word) and the identity: the file is read at each request, whitespace-separated key=value pairs among state, version, crc, count,
final (numbers, 0x.. allowed), running (hex bytes, padded or cut to 16), error (answer with that
general status), cut (send only that many data bytes), vendor, product, identity_error (the
Identity object's Get_Attributes_All answers with that general status) and identity_cut (it sends only
that many data bytes); a missing file or key keeps the default.
"""
import argparse
import os
import socket
import socketserver
import struct
import sys
import threading
import time

IDENTITY = dict(vendor=47, device_type=12, product_code=1001, major=2, minor=7, status=0x0030,
                serial=0x12345678, name=b"Tarvic Test Adapter", state=3)


def short_string(b):
    return bytes([len(b)]) + b


def cip_string(b):
    s = struct.pack("<H", len(b)) + b
    return s + (b"\x00" if len(b) % 2 else b"")


class Device:
    def __init__(self, args):
        self.args = args
        self.address = args.address
        self.lock = threading.Lock()
        self.next_conn = 0x1000
        self.conns = {}  # O->T id -> T->O id
        self.cm = [11, 2, 3, 4, 15, 6, 7, 8]
        self.cut = 0
        self.identity = dict(IDENTITY)
        if args.product_code is not None:
            self.identity["product_code"] = args.product_code
        if args.vendor is not None:
            self.identity["vendor"] = args.vendor
        if args.product_name is not None:
            self.identity["name"] = args.product_name.encode()

    def identity_attrs(self):
        i = dict(self.identity)
        m = self.module_info()
        for key, field in (("vendor", "vendor"), ("product", "product_code")):
            if m[key] is not None:
                i[field] = m[key]
        return {
            1: struct.pack("<H", i["vendor"]),
            2: struct.pack("<H", i["device_type"]),
            3: struct.pack("<H", i["product_code"]),
            4: bytes([i["major"], i["minor"]]),
            5: struct.pack("<H", i["status"]),
            6: struct.pack("<I", i["serial"]),
            7: short_string(i["name"]),
            8: bytes([i["state"]]),
        }

    def tcpip_attrs(self):
        ip = socket.inet_aton(self.address)
        a = {
            1: struct.pack("<I", 1),
            2: struct.pack("<I", 0x14),
            3: struct.pack("<I", 0),
            4: struct.pack("<H", 2) + bytes([0x20, 0xF6, 0x24, 0x01]),
            5: ip[::-1] + bytes([0, 255, 255, 255]) + bytes(12) + cip_string(b"lab.example"),
            6: cip_string(self.args.host_name.encode()),
            7: bytes([1, 2, 3, 4, 5, 6]),
            8: bytes([1]),
            9: bytes([0, 0]) + struct.pack("<H", 32) + socket.inet_aton("239.192.1.0")[::-1],
        }
        if self.args.tcpip_no_ttl:
            del a[8]
            del a[9]
        return a

    def ethernet_attrs(self):
        return {
            1: struct.pack("<I", 100),
            2: struct.pack("<I", 0x0F),
            3: bytes([0x02, 0x00, 0x5E, 0x10, 0x20, 0x30]),
            4: b"".join(struct.pack("<I", 1000 + k) for k in range(11)),
            5: b"".join(struct.pack("<I", 2000 + k) for k in range(12)),
        }

    def cm_attrs(self):
        a = {k + 1: struct.pack("<H", v) for k, v in enumerate(self.cm)}
        a[9] = struct.pack("<H", 0)
        a[11] = struct.pack("<H", 0)
        a[12] = struct.pack("<I", 4096)
        a[13] = struct.pack("<I", 2048)
        return a

    def backplane_attrs(self):
        # Slot count, then the chassis identity (vendor, type, code, revision).
        return {1: struct.pack("<IHHHBBH", self.args.slots, 47, 100, 1, 1, 1, 0)}

    def module_identity(self, slot):
        name = b"Slot Module %d" % slot
        return (struct.pack("<HHHBBHI", 47, 7, 50 + slot, 1, 1, 0x0030, 0x1000 + slot) + short_string(name))

    def unconnected_send(self, data):
        # tick, ticks, embedded size, the embedded request, a pad when odd, route size, reserved, route.
        if not self.args.slots:
            return self.reply(0x52, 0x08)  # no backplane: nothing to route to
        if len(data) < 4:
            return self.reply(0x52, 0x13)
        size = struct.unpack_from("<H", data, 2)[0]
        embedded = data[4:4 + size]
        i = 4 + size + (size & 1)
        if len(embedded) < size or len(data) < i + 2:
            return self.reply(0x52, 0x13)
        route = data[i + 2:i + 2 + 2 * data[i]]
        if len(route) < 2 or route[0] != 0x01:
            return self.reply(0x52, 0x01, b"", 0x0311)
        slot = route[1]
        if slot >= self.args.slots or slot in self.args.bad_slots:
            return self.reply(0x52, 0x05)
        service = embedded[0] if embedded else 0
        if service == 0x01 and embedded[1:6] == bytes([0x02, 0x20, 0x01, 0x24, 0x01]):
            return self.reply(0x01, 0, self.module_identity(slot))
        return self.reply(service, 0x08)

    def objects(self, cls):
        if cls == 0x68 and self.args.slots:
            return self.backplane_attrs
        return {1: self.identity_attrs, 6: self.cm_attrs, 0xF5: self.tcpip_attrs,
                0xF6: self.ethernet_attrs}.get(cls)

    def list_identity_item(self, k=0, item_length=None):
        # Reply k of one request: with --distinct each reply has a serial number and name of its
        # own; item_length replaces the item's length field (a reply whose length does not fit).
        i = self.identity
        serial, name = i["serial"], i["name"]
        if self.args.distinct:
            serial, name = serial + k, name + b" %d" % k
        sa = struct.pack(">HHI", 2, 44818, struct.unpack(">I", socket.inet_aton(self.address))[0]) + bytes(8)
        body = (struct.pack("<H", 1) + sa + struct.pack("<HHHBBHI", i["vendor"], i["device_type"],
                i["product_code"], i["major"], i["minor"], i["status"], serial) +
                short_string(name) + bytes([i["state"]]))
        return struct.pack("<HHH", 1, 0x0C, len(body) if item_length is None else item_length) + body

    def hold_slow_reply(self):
        # With --gate DIR the test sees when the request arrived ("slow-received") and says when the
        # reply may go ("slow-release"); without it the reply waits 1.5 s.
        if not self.args.gate:
            time.sleep(1.5)
            return
        with open(os.path.join(self.args.gate, "slow-received"), "w"):
            pass
        release = os.path.join(self.args.gate, "slow-release")
        end = time.monotonic() + 60
        while not os.path.exists(release) and time.monotonic() < end:
            time.sleep(0.01)

    # Message Router ------------------------------------------------------------------------
    def reply(self, service, general=0, data=b"", ext=None):
        if self.args.truncate and general == 0 and service in (0x01, 0x61, 0x62):
            # Each successive reply is one byte longer, from nothing to the whole data.
            with self.lock:
                n = self.cut % (len(data) + 1)
                self.cut += 1
            data = data[:n]
        if ext is None:
            return bytes([service | 0x80, 0, general, 0]) + data
        return bytes([service | 0x80, 0, general, 1]) + struct.pack("<H", ext) + data

    def parse_path(self, path):
        cls = inst = attr = None
        i = 0
        while i < len(path):
            seg = path[i]
            if seg == 0x20:
                cls = path[i + 1]; i += 2
            elif seg == 0x21:
                cls = struct.unpack_from("<H", path, i + 2)[0]; i += 4
            elif seg == 0x24:
                inst = path[i + 1]; i += 2
            elif seg == 0x30:
                attr = path[i + 1]; i += 2
            else:
                return None
        return cls, inst, attr

    def handle_mr(self, req):
        if len(req) < 2 or len(req) < 2 + 2 * req[1]:
            return None
        service = req[0]
        path = req[2:2 + 2 * req[1]]
        data = req[2 + 2 * req[1]:]
        p = self.parse_path(path)
        if p is None:
            return self.reply(service, 0x04)
        cls, inst, attr = p
        if service == 0x52 and (cls, inst) == (0x06, 1):
            return self.unconnected_send(data)
        if self.args.modular is not None and (cls, inst, attr) == (0x04, 0x66, 3) and service == 0x0E:
            return self.reply(service, 0, self.args.modular)
        if cls == 0x64 and service == 0x0E and attr:
            return self.reply(service, 0, bytes(505 + attr))
        if cls == 0x66:
            return None  # a device that never answers this request
        if cls == 0x67:
            return REFUSE  # the encapsulation layer refuses it: a status and no body
        if cls == 0x69:
            return bad_reply(service, inst)
        if cls == 0x65 and service == 0x0E:
            self.hold_slow_reply()  # a slow device: the caller's request stays in flight
            return self.reply(service, 0, bytes([inst or 0, attr or 0]))
        if cls in (0x300, 0x301, 0x302):
            return self.vendor(service, cls, inst, data)
        if service == 0x10 and cls in SETTABLE and inst == 1:
            return self.set_attribute(cls, attr, data)
        getter = self.objects(cls)
        if getter is None or inst != 1:
            return self.reply(service, 0x05)
        attrs = self.settable_attrs(cls, getter())
        if service == 0x01:
            name = {1: "identity", 6: "cm", 0xF5: "tcpip", 0xF6: "ethernet", 0x68: "backplane"}[cls]
            if name in self.args.no_gaa:
                return self.reply(service, 0x08)
            m = self.module_info() if cls == 1 else None
            if m and m["identity_error"]:
                return self.reply(service, m["identity_error"])
            order = [k for k in sorted(attrs) if k != 10]
            if cls == 1:
                order = [1, 2, 3, 4, 5, 6, 7]
            data = b"".join(attrs[k] for k in order)
            if m and m["identity_cut"] is not None:
                data = data[:m["identity_cut"]]
            return self.reply(service, 0, data)
        if service == 0x0E:
            if attr not in attrs:
                return self.reply(service, 0x14)
            return self.reply(service, 0, attrs[attr])
        return self.reply(service, 0x08)

    def module_info(self):
        m = dict(state=1, version=7, crc=0xCAFEBABE, count=16, running=bytes(range(16)), final=9, error=0,
                 cut=None, vendor=None, product=None, identity_error=0, identity_cut=None)
        path = self.args.module_info
        if path and os.path.exists(path):
            with open(path) as f:
                for token in f.read().split():
                    key, _, value = token.partition("=")
                    if key in m:
                        m[key] = bytes.fromhex(value) if key == "running" else int(value, 0)
        return m

    def vendor(self, service, cls, inst, data):
        if cls == 0x300:
            if service == 0x01:
                m = self.module_info()
                if m["error"]:
                    return self.reply(service, m["error"])
                running = (m["running"] + bytes(16))[:16]
                info = struct.pack("<HHIH", m["state"], m["version"], m["crc"], m["count"]) + running + \
                    struct.pack("<H", m["final"])
                if m["cut"] is not None:
                    info = info[:m["cut"]]
                return self.reply(service, 0, info)
            if service == 0x10:
                return self.reply(service, 0)
            return self.reply(service, 0x08)
        limit = 128 if cls == 0x301 else 32
        if not inst or inst > limit:
            return self.reply(service, 0x05)
        if service in (0x61, 0x62):
            payload = bytes((inst + k) & 0xFF for k in range(8))
            return self.reply(service, 0, struct.pack("<H", 0xA000 | service) + payload)
        if service == 0x01:
            return self.reply(service, 0, struct.pack("<H", inst) + bytes((k * 3) & 0xFF for k in range(150)))
        if service in (0x63, 0x10):
            return self.reply(service, 0)
        return self.reply(service, 0x08)

    # Connection Manager --------------------------------------------------------------------
    def forward_open(self, data):
        if len(data) < 36:
            return self.reply(0x54, 0x13)
        (tick, ticks, ot_id, to_id, serial, vendor, orig_serial, mult) = struct.unpack_from("<BBIIHHIB", data, 0)
        ot_rpi, ot_par, to_rpi, to_par, trig, psize = struct.unpack_from("<IHIHBB", data, 22)
        if self.args.refuse_open:
            return self.reply(0x54, 0x01, struct.pack("<HHIBB", serial, vendor, orig_serial, psize, 0), 0x0100)
        with self.lock:
            self.next_conn += 1
            ot = 0x00020000 | self.next_conn
            self.conns[ot] = to_id
        return self.reply(0x54, 0, struct.pack("<IIHHIIIBB", ot, to_id, serial, vendor, orig_serial,
                                               ot_rpi, to_rpi, 0, 0))

    def forward_close(self, data):
        serial, vendor, orig = struct.unpack_from("<HHI", data, 2)
        return self.reply(0x4E, 0, struct.pack("<HHIBB", serial, vendor, orig, 0, 0))


REFUSE = object()

# Set_Attribute_Single: the attributes each object takes, by class.
SETTABLE = {0xF5: (3, 5, 6), 0xF6: (6,)}
SETTABLE_NAMES = {0xF5: "tcpip", 0xF6: "ethernet"}


def set_attribute(self, cls, attr, data):
    # Refused with the status that --refuse-set chose, else kept and read back by later reads.
    refused = self.args.refuse_set.get("%s.%s" % (SETTABLE_NAMES[cls], attr))
    if refused is not None:
        return self.reply(0x10, refused)
    if attr not in SETTABLE[cls]:
        return self.reply(0x10, 0x0E)
    with self.lock:
        self.written.setdefault(cls, {})[attr] = bytes(data)
    return self.reply(0x10, 0)


def settable_attrs(self, cls, attrs):
    # What was written replaces the attribute; --link-speed replaces the link's interface speed.
    if cls == 0xF6 and self.args.link_speed is not None:
        attrs[1] = struct.pack("<I", self.args.link_speed)
    with self.lock:
        attrs.update(getattr(self, "written", {}).get(cls, {}))
    return attrs


def add_settable_options(ap):
    ap.add_argument("--link-speed", type=int, default=None, help="the Ethernet Link's interface speed (Mbit/s)")
    ap.add_argument("--refuse-set", default="",
                    help="comma-separated object.attribute=status (tcpip.5=0x0F): Set_Attribute_Single refused")


def settable_args(args):
    args.refuse_set = {k: int(v, 0) for k, _, v in (x.partition("=") for x in args.refuse_set.split(",") if x)}


Device.set_attribute = set_attribute
Device.settable_attrs = settable_attrs
Device.written = {}


# The online pages' device: canned diagnostic records and I/O data, a settable identity status,
# class 0x7D attributes 6 and 7 per slot, a recorded Identity Reset and settable parameter
# attributes, directly or routed to a slot by Unconnected_Send.
#   --diag-dir DIR     at each request, files cnx-N / slave-N (the record, hex) and cnx-N-in,
#                      cnx-N-out, slave-N-in, slave-N-out (hex: the status word, then the data)
#                      answer class 0x301 / 0x302 instance N; a file "status=N" answers that
#                      general status instead; a missing file keeps the default
#   --identity-status  the Identity object's status word
#   --flex SLOT=STATUS:HEX,..  class 0x7D instance SLOT: attribute 6 the status, 7 the bytes
#   --param [SLOT:]PATH=HEX    Get/Set_Attribute_Single on that path (hex, spaces allowed)
#   --record FILE      one line per reset and per parameter write ("reset [slot N] PATH",
#                      "set [slot N] PATH DATA", hex without spaces)
def page_hex(text):
    return bytes.fromhex("".join(text.split()))


def page_flex(text):
    flex = {}
    for item in (x for x in text.split(",") if x):
        slot, _, rest = item.partition("=")
        status, _, ident = rest.partition(":")
        flex[int(slot, 0)] = (int(status, 0), page_hex(ident))
    return flex


def page_param(text):
    path, _, value = text.partition("=")
    slot, sep, path = path.rpartition(":")
    return (int(slot, 0) if sep else None, page_hex(path).hex()), page_hex(value)


def add_page_options(ap):
    ap.add_argument("--diag-dir", default="", help="folder of canned diagnostic records and I/O data")
    ap.add_argument("--identity-status", type=lambda x: int(x, 0), default=None)
    ap.add_argument("--flex", type=page_flex, default={}, help="SLOT=STATUS:HEX,.. of class 0x7D")
    ap.add_argument("--param", type=page_param, action="append", default=[], help="[SLOT:]PATH=HEX")
    ap.add_argument("--record", default="", help="file of the resets and parameter writes")


def page_record(self, line):
    if self.args.record:
        with self.lock, open(self.args.record, "a") as f:
            f.write(line + "\n")


def page_canned(self, name):
    path = os.path.join(self.args.diag_dir, name)
    if not self.args.diag_dir or not os.path.exists(path):
        return None
    with open(path) as f:
        text = f.read().strip()
    if text.startswith("status="):
        return int(text.partition("=")[2], 0)  # the module's error for that record
    return page_hex(text)


def page_request(self, slot, service, path, data):
    # None: not one of the pages' requests.
    where = "" if slot is None else "slot %d " % slot
    params = getattr(self, "page_params", None)
    if params is None:
        params = self.page_params = dict(self.args.param)
    key = (slot, path.hex())
    if key in params and service in (0x0E, 0x10):
        if service == 0x0E:
            return self.reply(service, 0, params[key])
        with self.lock:
            params[key] = bytes(data)
        self.page_record("set %s%s %s" % (where, path.hex(), bytes(data).hex()))
        return self.reply(service, 0)
    if service == 0x05 and path == bytes([0x20, 0x01, 0x24, 0x01]):
        self.page_record("reset %s%s" % (where, path.hex()))
        return self.reply(service, 0)
    p = self.parse_path(path)
    if slot is not None or p is None:
        return None
    cls, inst, attr = p
    if cls == 0x7D and service == 0x0E and attr in (6, 7) and self.args.flex:
        if inst not in self.args.flex:
            return self.reply(service, 0x05)
        status, ident = self.args.flex[inst]
        return self.reply(service, 0, struct.pack("<H", status) if attr == 6 else ident)
    if cls in (0x301, 0x302) and service in (0x01, 0x61, 0x62) and inst:
        name = "%s-%d%s" % ("cnx" if cls == 0x301 else "slave", inst,
                            {0x01: "", 0x61: "-out", 0x62: "-in"}[service])
        canned = self.page_canned(name)
        if isinstance(canned, int):
            return self.reply(service, canned)
        if canned is not None:
            return self.reply(service, 0, (struct.pack("<H", inst) if service == 0x01 else b"") + canned)
    return None


def page_handle_mr(self, req):
    if len(req) >= 2 and len(req) >= 2 + 2 * req[1]:
        rep = self.page_request(None, req[0], req[2:2 + 2 * req[1]], req[2 + 2 * req[1]:])
        if rep is not None:
            return rep
    return PAGE_HANDLE_MR(self, req)


def page_unconnected_send(self, data):
    # An embedded request for a slot of the backplane; the rest as before.
    if self.args.slots and len(data) >= 4:
        size = struct.unpack_from("<H", data, 2)[0]
        embedded = data[4:4 + size]
        i = 4 + size + (size & 1)
        if len(embedded) == size >= 2 and len(embedded) >= 2 + 2 * embedded[1] and len(data) >= i + 4 \
                and data[i] >= 1 and data[i + 2] == 0x01 and data[i + 3] < self.args.slots:
            rep = self.page_request(data[i + 3], embedded[0], embedded[2:2 + 2 * embedded[1]],
                                    embedded[2 + 2 * embedded[1]:])
            if rep is not None:
                return rep
    return PAGE_UNCONNECTED_SEND(self, data)


def page_identity_attrs(self):
    attrs = PAGE_IDENTITY_ATTRS(self)
    if self.args.identity_status is not None:
        attrs[5] = struct.pack("<H", self.args.identity_status)
    return attrs


PAGE_HANDLE_MR = Device.handle_mr
PAGE_UNCONNECTED_SEND = Device.unconnected_send
PAGE_IDENTITY_ATTRS = Device.identity_attrs
Device.handle_mr = page_handle_mr
Device.unconnected_send = page_unconnected_send
Device.identity_attrs = page_identity_attrs
Device.page_request = page_request
Device.page_record = page_record
Device.page_canned = page_canned


def encap(cmd, session, payload, status=0, context=bytes(8)):
    return struct.pack("<HHII", cmd, len(payload), session, status) + context + struct.pack("<I", 0) + payload


def cpf(items):
    out = struct.pack("<IHH", 0, 0, len(items))
    for t, d in items:
        out += struct.pack("<HH", t, len(d)) + d
    return out


def parse_cpf(payload):
    if len(payload) < 8:
        return None
    count = struct.unpack_from("<H", payload, 6)[0]
    items, i = [], 8
    for _ in range(count):
        if i + 4 > len(payload):
            return None
        t, n = struct.unpack_from("<HH", payload, i)
        items.append((t, payload[i + 4:i + 4 + n]))
        i += 4 + n
    return items


# Chassis size and routed module resets ------------------------------------------------------
# Both only with their options, every other request as before. --chassis-size FILE: the chassis size
# (class 0x300, instance 1, attribute 1) as hex bytes, read at each Get_Attribute_Single ("09 00" while
# the file is missing); "status=N" answers that general status instead; Set_Attribute_Single writes
# its data there. --chassis-record FILE: each of these requests and each Identity reset routed to a
# module (Unconnected_Send) is appended to the file in hex, one a line.
def record_request(self, req):
    if self.args.chassis_record:
        with self.lock, open(self.args.chassis_record, "a") as f:
            f.write(req.hex(" ").upper() + "\n")


def chassis_size(self, service, data):
    path = self.args.chassis_size
    if service == 0x10:
        if path:
            with open(path, "w") as f:
                f.write(data.hex(" "))
        return self.reply(0x10, 0)
    text = "09 00"
    if path and os.path.exists(path):
        with open(path) as f:
            text = f.read().strip()
    if text.startswith("status="):
        return self.reply(0x0E, int(text.partition("=")[2], 0))
    return self.reply(0x0E, 0, bytes.fromhex(text))


def chassis_request(self, req):
    # The answer to a chassis-size request or a routed module reset; None for any other request.
    if len(req) < 2 or len(req) < 2 + 2 * req[1]:
        return None
    service, data = req[0], req[2 + 2 * req[1]:]
    p = self.parse_path(req[2:2 + 2 * req[1]])
    if not self.args.chassis_size and not self.args.chassis_record:
        return None
    if p == (0x300, 1, 1) and service in (0x0E, 0x10):
        self.record_request(req)
        return self.chassis_size(service, data)
    if not self.args.chassis_record or p is None or service != 0x52 or p[:2] != (0x06, 1) or \
            not self.args.slots or len(data) < 4:
        return None
    size = struct.unpack_from("<H", data, 2)[0]
    if data[4:4 + size] != bytes([0x05, 0x02, 0x20, 0x01, 0x24, 0x01]):
        return None
    self.record_request(req)
    i = 4 + size + (size & 1)
    route = data[i + 2:i + 2 + 2 * data[i]] if len(data) > i else b""
    if len(route) == 2 and route[0] == 0x01 and route[1] < self.args.slots and route[1] not in self.args.bad_slots:
        return self.reply(0x05, 0)
    return None  # the backplane's own answer (no such slot)


def handle_mr_with_chassis(self, req):
    rep = self.chassis_request(req)
    return rep if rep is not None else handle_mr_base(self, req)


def add_chassis_options(ap):
    ap.add_argument("--chassis-size", default="", help="file of the chassis size attribute (see above)")
    ap.add_argument("--chassis-record", default="", help="file of the chassis-size requests and routed resets")


handle_mr_base = Device.handle_mr
Device.record_request = record_request
Device.chassis_size = chassis_size
Device.chassis_request = chassis_request
Device.handle_mr = handle_mr_with_chassis


# What the device received --------------------------------------------------------------------
# --received FILE: each explicit request that reaches the Message Router (unconnected or over a
# class-3 connection) is appended to FILE before it is answered, one a line:
#   service=0x0e class=0x1 instance=0x1 attribute=0x7 data=0102
# (attribute=- when the path has none; path=HEX instead of class, instance and attribute when the
# path is not made of logical segments). Every answer stays as without the option.
def received_line(self, req):
    if len(req) < 2 or len(req) < 2 + 2 * req[1]:
        return "short=" + req.hex()
    path, data = req[2:2 + 2 * req[1]], req[2 + 2 * req[1]:]
    try:
        p = self.parse_path(path)
    except (IndexError, struct.error):
        p = None
    if p is None:
        where = "path=" + path.hex()
    else:
        where = " ".join("%s=%s" % (name, "-" if v is None else hex(v))
                         for name, v in zip(("class", "instance", "attribute"), p))
    return "service=%s %s data=%s" % (hex(req[0]), where, data.hex())


def handle_mr_received(self, req):
    if self.args.received:
        line = self.received_line(bytes(req))
        with self.lock, open(self.args.received, "a") as f:
            f.write(line + "\n")
    return handle_mr_answer(self, req)


handle_mr_answer = Device.handle_mr
Device.received_line = received_line
Device.handle_mr = handle_mr_received


class LongFrame(bytes):
    """A reply whose encapsulation header claims 200 bytes more than are sent."""


def bad_reply(service, inst):
    good = bytes([service | 0x80, 0, 0, 0, 0x2A])
    return {1: LongFrame(good), 2: bytes([0x81, 0, 0, 0, 0x2A]), 3: bytes([service, 0, 0, 0, 0x2A]),
            4: b"", 5: bytes([service | 0x80])}.get(inst)


def lengthen(frame):
    return frame[:2] + struct.pack("<H", len(frame) - 24 + 200) + frame[4:]


def register_refused(dev, what="refuse_register"):
    with dev.lock:
        if getattr(dev.args, what) <= 0:
            return False
        setattr(dev.args, what, getattr(dev.args, what) - 1)
        return True


class TcpHandler(socketserver.BaseRequestHandler):
    def handle(self):
        dev = self.server.device
        sock = self.request
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        buf = b""
        session = 0
        while True:
            try:
                chunk = sock.recv(4096)
            except OSError:
                return
            if not chunk:
                return
            buf += chunk
            while len(buf) >= 24:
                cmd, length, sess, status = struct.unpack_from("<HHII", buf, 0)
                if len(buf) < 24 + length:
                    break
                context = buf[12:20]
                payload = buf[24:24 + length]
                buf = buf[24 + length:]
                out = None
                if cmd == 0x65 and register_refused(dev, "ignore_register"):
                    continue
                if cmd == 0x65 and register_refused(dev):
                    out = encap(0x65, 0, payload, status=0x69, context=context)
                elif cmd == 0x65:
                    session = 0x5E550000 | (id(self) & 0xFFFF)
                    out = encap(0x65, session, payload)
                elif cmd == 0x66:
                    return
                elif cmd == 0x6F:
                    items = parse_cpf(payload)
                    data = [d for t, d in items or [] if t == 0xB2]
                    if not data:
                        continue
                    req = data[0]
                    if req[:6] == bytes([0x54, 0x02, 0x20, 0x06, 0x24, 0x01]):
                        rep = None if dev.args.silent_open else dev.forward_open(req[6:])
                    elif req[:6] == bytes([0x4E, 0x02, 0x20, 0x06, 0x24, 0x01]):
                        rep = dev.forward_close(req[6:])
                    else:
                        rep = dev.handle_mr(req)
                    if rep is None:
                        continue
                    if rep is REFUSE:
                        out = encap(0x6F, session, b"", status=0x64, context=context)
                    else:
                        out = encap(0x6F, session, cpf([(0, b""), (0xB2, rep)]), context=context)
                        if isinstance(rep, LongFrame):
                            out = lengthen(out)
                elif cmd == 0x70:
                    items = parse_cpf(payload)
                    addr = [d for t, d in items or [] if t == 0xA1]
                    data = [d for t, d in items or [] if t == 0xB1]
                    if not addr or not data or len(data[0]) < 2:
                        continue
                    ot = struct.unpack("<I", addr[0])[0]
                    to = dev.conns.get(ot)
                    if to is None:
                        continue
                    seq = data[0][:2]
                    rep = dev.handle_mr(data[0][2:])
                    if rep is None:
                        continue
                    if rep is REFUSE:
                        out = encap(0x70, session, b"", status=0x64)
                    else:
                        out = encap(0x70, session, cpf([(0xA1, struct.pack("<I", to)), (0xB1, seq + rep)]))
                        if isinstance(rep, LongFrame):
                            out = lengthen(out)
                if out is not None:
                    sock.sendall(out)


class TcpServer(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def udp_socket(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(("0.0.0.0", port))
    return s


def udp_loop(dev, s):
    while True:
        data, peer = s.recvfrom(2048)
        if len(data) >= 24 and struct.unpack_from("<H", data, 0)[0] == 0x63:
            for n in dev.args.bad_item_lengths:
                s.sendto(encap(0x63, 0, dev.list_identity_item(item_length=n), context=data[12:20]), peer)
            for k in range(dev.args.replies):
                s.sendto(encap(0x63, 0, dev.list_identity_item(k), context=data[12:20]), peer)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--address", required=True)
    ap.add_argument("--port", type=int, default=44818)
    ap.add_argument("--no-gaa", default="", help="comma-separated: identity,cm,tcpip,ethernet")
    ap.add_argument("--tcpip-no-ttl", action="store_true")
    ap.add_argument("--refuse-open", action="store_true")
    ap.add_argument("--refuse-register", type=int, default=0, help="refuse the first N RegisterSession requests")
    ap.add_argument("--ignore-register", type=int, default=0, help="never answer the first N RegisterSession requests")
    ap.add_argument("--silent-open", action="store_true", help="never answer a Forward_Open")
    ap.add_argument("--replies", type=int, default=1)
    ap.add_argument("--distinct", action="store_true", help="each ListIdentity reply differs (serial, name)")
    ap.add_argument("--bad-item-lengths", default="",
                    help="comma-separated: first one ListIdentity reply per item length given (0x.. allowed)")
    ap.add_argument("--gate", default="", help="folder where the slow request is announced and released")
    ap.add_argument("--truncate", action="store_true", help="cut Get_Attributes_All and vendor read replies")
    ap.add_argument("--slots", type=int, default=0, help="backplane slot count (0: no backplane)")
    ap.add_argument("--bad-slots", default="", help="comma-separated slots answering general status 0x05")
    ap.add_argument("--modular", default=None, help="hex bytes of the modular query reply")
    ap.add_argument("--host-name", default="adapter1")
    ap.add_argument("--product-code", type=int, default=None)
    ap.add_argument("--product-name", default=None)
    ap.add_argument("--vendor", type=int, default=None, help="the identity's vendor id (ListIdentity and Identity)")
    add_chassis_options(ap)
    ap.add_argument("--received", default="", help="file of every explicit request received (see above)")
    ap.add_argument("--module-info", default="", help="file of the module information (see above)")
    add_settable_options(ap)
    add_page_options(ap)
    args = ap.parse_args()
    settable_args(args)
    args.bad_slots = [int(x, 0) for x in args.bad_slots.split(",") if x]
    args.modular = bytes.fromhex(args.modular) if args.modular is not None else None
    args.no_gaa = [x for x in args.no_gaa.split(",") if x]
    args.bad_item_lengths = [int(x, 0) for x in args.bad_item_lengths.split(",") if x]
    dev = Device(args)
    # The UDP port is bound before the TCP port listens: a test that waits for the TCP port (a connect)
    # then broadcasts a ListIdentity, which a UDP socket bound later by the thread could miss.
    udp = udp_socket(args.port)
    server = TcpServer(("0.0.0.0", args.port), TcpHandler)
    server.device = dev
    threading.Thread(target=udp_loop, args=(dev, udp), daemon=True).start()
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
