#!/usr/bin/python3
"""A small in-memory file system, mounted with FUSE, for the tests of a disk that lies.

Usage: lying_fs.py MOUNTPOINT drop|corrupt|close|none|reread|link-inodes|plain

It behaves like a plain local file system (folders, hard links, renameat2's RENAME_NOREPLACE
and RENAME_EXCHANGE, fsync), except for the files whose names start with ".brimo-", the
installer's private files, where it lies as asked:
  drop     every write reports success and stores nothing
  corrupt  every write reports success and stores other bytes (each byte inverted)
  close    writes are stored, but closing a file opened for writing fails with ENOSPC, as
           network and FUSE volumes report a failed write late
  none     no lie
or about every file:
  reread   a file, once renamed, reads back with other bytes (each byte inverted) than it holds
or, keeping its word about every byte, it bends a local disk's rules for every file:
  link-inodes  renameat2's flags are refused with EINVAL, and a hard link made with link()
               reports an inode number of its own, as file systems built on libfuse 2's
               high-level API (fusepy's, for one) do: each name there is a node of its own
  plain        renameat2's flags are refused with EINVAL, link() with EPERM, and a folder's
               fsync with EINVAL
Every read goes to this process (direct I/O), so what the disk stored is what a reader sees.
SIGUSR1 ends the lie: from then on it keeps its word, as after a repair. It runs until SIGTERM
or SIGINT, then unmounts.
"""

import errno
import os
import signal
import stat
import sys
import time

import pyfuse3
import trio

RENAME_NOREPLACE = 1
RENAME_EXCHANGE = 2


class Node:
    def __init__(self, inode, mode):
        self.inode = inode
        self.mode = mode
        self.data = bytearray()
        self.entries = {} if stat.S_ISDIR(mode) else None
        self.links = 2 if stat.S_ISDIR(mode) else 1
        self.time_ns = time.time_ns()
        self.renamed = False


class LyingFs(pyfuse3.Operations):
    def __init__(self, lie):
        super().__init__()
        self.lie = lie
        self.nodes = {pyfuse3.ROOT_INODE: Node(pyfuse3.ROOT_INODE, stat.S_IFDIR | 0o755)}
        self.next_inode = pyfuse3.ROOT_INODE + 1
        self.handles = {}  # handle -> (inode, written, lying)
        self.next_handle = 1

    # Helpers

    def folder(self, inode):
        node = self.nodes.get(inode)
        if node is None:
            raise pyfuse3.FUSEError(errno.ENOENT)
        if node.entries is None:
            raise pyfuse3.FUSEError(errno.ENOTDIR)
        return node

    def child(self, parent, name):
        inode = self.folder(parent).entries.get(name)
        if inode is None:
            raise pyfuse3.FUSEError(errno.ENOENT)
        return self.nodes[inode]

    def attributes(self, node):
        entry = pyfuse3.EntryAttributes()
        entry.st_ino = node.inode
        entry.st_mode = node.mode
        entry.st_nlink = node.links
        entry.st_uid = os.getuid()
        entry.st_gid = os.getgid()
        entry.st_size = len(node.data)
        entry.st_blksize = 4096
        entry.st_blocks = (len(node.data) + 511) // 512
        entry.st_atime_ns = entry.st_mtime_ns = entry.st_ctime_ns = node.time_ns
        entry.entry_timeout = 0
        entry.attr_timeout = 0
        return entry

    def make(self, parent, name, mode):
        folder = self.folder(parent)
        if name in folder.entries:
            raise pyfuse3.FUSEError(errno.EEXIST)
        node = Node(self.next_inode, mode)
        self.next_inode += 1
        self.nodes[node.inode] = node
        folder.entries[name] = node.inode
        if node.entries is not None:
            folder.links += 1
        return node

    def drop_link(self, node):
        node.links -= 1
        if node.links <= 0 or (node.entries is not None and node.links <= 1):
            self.nodes.pop(node.inode, None)

    def open_handle(self, node, name, writing):
        handle = self.next_handle
        self.next_handle += 1
        lying = name.startswith(b".brimo-") and self.lie in ("drop", "corrupt", "close")
        self.handles[handle] = (node.inode, writing, lying)
        info = pyfuse3.FileInfo(fh=handle)
        info.direct_io = True
        return info

    # Operations

    async def lookup(self, parent_inode, name, ctx=None):
        return self.attributes(self.child(parent_inode, name))

    async def getattr(self, inode, ctx=None):
        node = self.nodes.get(inode)
        if node is None:
            raise pyfuse3.FUSEError(errno.ENOENT)
        return self.attributes(node)

    async def setattr(self, inode, attr, fields, fh, ctx):
        node = self.nodes[inode]
        if fields.update_size:
            del node.data[attr.st_size:]
            node.data.extend(b"\0" * (attr.st_size - len(node.data)))
        if fields.update_mode:
            node.mode = stat.S_IFMT(node.mode) | stat.S_IMODE(attr.st_mode)
        node.time_ns = time.time_ns()
        return self.attributes(node)

    async def opendir(self, inode, ctx):
        self.folder(inode)
        return inode

    async def readdir(self, fh, start_id, token):
        names = sorted(self.folder(fh).entries.items())
        for index, (name, inode) in enumerate(names[start_id:], start_id + 1):
            if not pyfuse3.readdir_reply(token, name, self.attributes(self.nodes[inode]), index):
                break

    async def releasedir(self, fh):
        pass

    async def fsyncdir(self, fh, datasync):
        if self.lie == "plain":
            raise pyfuse3.FUSEError(errno.EINVAL)

    async def mkdir(self, parent_inode, name, mode, ctx):
        return self.attributes(self.make(parent_inode, name, stat.S_IFDIR | stat.S_IMODE(mode)))

    async def rmdir(self, parent_inode, name, ctx):
        node = self.child(parent_inode, name)
        if node.entries is None:
            raise pyfuse3.FUSEError(errno.ENOTDIR)
        if node.entries:
            raise pyfuse3.FUSEError(errno.ENOTEMPTY)
        del self.folder(parent_inode).entries[name]
        self.folder(parent_inode).links -= 1
        self.nodes.pop(node.inode, None)

    async def create(self, parent_inode, name, mode, flags, ctx):
        node = self.make(parent_inode, name, stat.S_IFREG | stat.S_IMODE(mode))
        return self.open_handle(node, name, True), self.attributes(node)

    async def open(self, inode, flags, ctx):
        node = self.nodes[inode]
        names = [name for folder in self.nodes.values() if folder.entries
                 for name, child in folder.entries.items() if child == inode]
        writing = (flags & os.O_ACCMODE) != os.O_RDONLY
        if flags & os.O_TRUNC:
            node.data.clear()
        return self.open_handle(node, names[0] if names else b"", writing)

    async def read(self, fh, off, size):
        inode, _, _ = self.handles[fh]
        node = self.nodes[inode]
        stored = bytes(node.data[off:off + size])
        if self.lie == "reread" and node.renamed:
            return bytes(b ^ 0xFF for b in stored)
        return stored

    async def write(self, fh, off, buf):
        inode, _, lying = self.handles[fh]
        node = self.nodes[inode]
        if lying and self.lie == "drop":
            return len(buf)
        if lying and self.lie == "corrupt":
            stored = bytes(b ^ 0xFF for b in buf)
        else:
            stored = buf
        node.data.extend(b"\0" * max(0, off - len(node.data)))
        node.data[off:off + len(stored)] = stored
        node.time_ns = time.time_ns()
        return len(buf)

    async def flush(self, fh):
        _, writing, lying = self.handles[fh]
        if writing and lying and self.lie == "close":
            raise pyfuse3.FUSEError(errno.ENOSPC)

    async def release(self, fh):
        self.handles.pop(fh, None)

    async def fsync(self, fh, datasync):
        pass

    async def unlink(self, parent_inode, name, ctx):
        node = self.child(parent_inode, name)
        if node.entries is not None:
            raise pyfuse3.FUSEError(errno.EISDIR)
        del self.folder(parent_inode).entries[name]
        self.drop_link(node)

    async def link(self, inode, new_parent_inode, new_name, ctx):
        if self.lie == "plain":
            raise pyfuse3.FUSEError(errno.EPERM)
        node = self.nodes[inode]
        folder = self.folder(new_parent_inode)
        if new_name in folder.entries:
            raise pyfuse3.FUSEError(errno.EEXIST)
        if self.lie == "link-inodes":
            # The same bytes under a node of its own, as a per-name node table gives them.
            alias = Node(self.next_inode, node.mode)
            self.next_inode += 1
            alias.data = node.data
            self.nodes[alias.inode] = alias
            folder.entries[new_name] = alias.inode
            return self.attributes(alias)
        folder.entries[new_name] = inode
        node.links += 1
        return self.attributes(node)

    async def rename(self, parent_inode_old, name_old, parent_inode_new, name_new, flags, ctx):
        old_folder = self.folder(parent_inode_old)
        new_folder = self.folder(parent_inode_new)
        moving = self.child(parent_inode_old, name_old)
        replaced = new_folder.entries.get(name_new)
        if flags and self.lie in ("link-inodes", "plain"):
            raise pyfuse3.FUSEError(errno.EINVAL)
        moving.renamed = True
        if flags & RENAME_EXCHANGE:
            if replaced is None:
                raise pyfuse3.FUSEError(errno.ENOENT)
            self.nodes[replaced].renamed = True
            old_folder.entries[name_old], new_folder.entries[name_new] = replaced, moving.inode
            return
        if replaced is not None:
            if flags & RENAME_NOREPLACE:
                raise pyfuse3.FUSEError(errno.EEXIST)
            if replaced != moving.inode:
                self.drop_link(self.nodes[replaced])
        del old_folder.entries[name_old]
        new_folder.entries[name_new] = moving.inode

    async def statfs(self, ctx):
        result = pyfuse3.StatvfsData()
        result.f_bsize = result.f_frsize = 4096
        result.f_blocks = result.f_bfree = result.f_bavail = 1 << 20
        result.f_files = result.f_ffree = result.f_favail = 1 << 20
        result.f_namemax = 255
        return result


def main():
    modes = ("drop", "corrupt", "close", "none", "reread", "link-inodes", "plain")
    if len(sys.argv) != 3 or sys.argv[2] not in modes:
        sys.exit(__doc__)
    operations = LyingFs(sys.argv[2])
    options = set(pyfuse3.default_options)
    options.add("fsname=lyingfs")
    pyfuse3.init(operations, sys.argv[1], options)

    async def serve():
        async with trio.open_nursery() as nursery:
            nursery.start_soon(pyfuse3.main)
            with trio.open_signal_receiver(signal.SIGTERM, signal.SIGINT,
                                           signal.SIGUSR1) as signals:
                async for received in signals:
                    if received != signal.SIGUSR1:
                        break
                    operations.lie = "none"
                    print("keeping its word", flush=True)  # FuseVolume waits for this
            nursery.cancel_scope.cancel()

    try:
        trio.run(serve)
    finally:
        pyfuse3.close(unmount=True)


if __name__ == "__main__":
    main()
