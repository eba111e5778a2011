// fsync for the verifier under node on the real file system (NODERAWFS), linked as a JS library:
// Emscripten's own looks for a mount, which files of the real file system do not have.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$FS'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.nfd !== undefined) require('fs').fsyncSync(stream.nfd);
      return 0;
    } catch (e) {
      if (e instanceof FS.ErrnoError) return e.errno;
      if (e && e.code) return {{{ cDefine('EIO') }}};
      throw e;
    }
  },
});
