#!/usr/bin/python3
"""A host program that owns its signals loads sorvane through ctypes and saves
documents of every kind; the library must leave the host's signal handling
as it found it.

  signal_host.py LIBRARY FOLDER
      sets its own handlers for SIGINT (a Python handler) and SIGHUP
      (ignored), leaves SIGTERM at its default and blocks SIGUSR1; then saves
      through every save function (text in each encoding number and layout,
      binary; narrow, UTF-16 and UTF-8 file names) into FOLDER.
Exit status 0 when every save worked and the C-level actions of SIGINT,
SIGTERM and SIGHUP and the signal mask are the same afterwards, 1 with the
differences otherwise.
"""
import ctypes
import os
import signal
import sys

SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class SigAction(ctypes.Structure):  # glibc's struct sigaction on x86-64
    _fields_ = [("handler", ctypes.c_void_p), ("mask", ctypes.c_ulong * 16),
                ("flags", ctypes.c_int), ("restorer", ctypes.c_void_p)]


libc = ctypes.CDLL(None, use_errno=True)


def state():
    actions = []
    for number in SIGNALS:
        action = SigAction()
        if libc.sigaction(number, None, ctypes.byref(action)) != 0:
            raise OSError(ctypes.get_errno(), "sigaction")
        # The kernel's mask is the first word; the rest of glibc's copy means nothing.
        actions.append((signal.Signals(number).name, action.handler, hex(action.flags), hex(action.mask[0])))
    return actions, sorted(signal.pthread_sigmask(signal.SIG_BLOCK, []))


def main(library, folder):
    signal.signal(signal.SIGINT, lambda number, frame: None)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGUSR1])
    before = state()

    lib = ctypes.CDLL(library)
    lib.sorvane_create_root.restype = ctypes.c_void_p
    lib.sorvane_node_add_string.restype = ctypes.c_void_p
    lib.sorvane_node_add_string.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
    for name in ("sorvane_save", "sorvane_save_2", "sorvane_wsave"):
        getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
    for name in ("sorvane_save_bin", "sorvane_save_bin_2", "sorvane_wsave_bin"):
        getattr(lib, name).argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    root = lib.sorvane_create_root()
    lib.sorvane_node_add_string(root, b"text", b"caf\xc3\xa9")

    failures = []

    def saved(what, path):
        if lib.sorvane_last_error() != 0 or not os.path.exists(path):
            failures.append(what)

    for encoding in range(5):
        for compact in (0, 1):
            path = os.path.join(folder, f"doc{encoding}{compact}.json")
            lib.sorvane_save(root, path.encode(), encoding, compact)
            saved(f"save {encoding} {compact}", path)
            lib.sorvane_save_2(root, path.encode(), encoding, compact)
            saved(f"save_2 {encoding} {compact}", path)
            lib.sorvane_wsave(root, path.encode("utf-16-le") + b"\0\0", encoding, compact)
            saved(f"wsave {encoding} {compact}", path)
    path = os.path.join(folder, "doc.bin")
    lib.sorvane_save_bin(root, path.encode())
    saved("save_bin", path)
    lib.sorvane_save_bin_2(root, path.encode())
    saved("save_bin_2", path)
    lib.sorvane_wsave_bin(root, path.encode("utf-16-le") + b"\0\0")
    saved("wsave_bin", path)
    lib.sorvane_destroy(ctypes.c_void_p(root))

    after = state()
    if failures:
        print("saves failed:", ", ".join(failures))
    if after != before:
        print("signal state changed:", before, "->", after)
    return 0 if not failures and after == before else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
