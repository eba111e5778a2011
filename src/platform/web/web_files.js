// The page's file system calls that Emscripten's own library gets wrong, linked as a JS library.
mergeInto(LibraryManager.library, {
  // fsync: the game directory is written through to IndexedDB (page.js, VX.syncMount), and a
  // refused write (the quota is full, storage is off) comes back to the game as EIO, so that it
  // can say its file was not kept. Emscripten's own fd_sync hands Asyncify's wakeUp a function
  // instead of the number, which the program reads as 0: every failure looked like success.
  fd_sync__deps: ['$SYSCALLS', '$FS', '$Asyncify'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    var mount = stream.node.mount;
    if (!mount.type.syncfs) return 0;  // memory only: nothing to write through
    return Asyncify.handleSleep(function (wakeUp) {
      VX.syncMount(mount, function (error) {
        wakeUp(error ? {{{ cDefine('EIO') }}} : 0);
      });
    });
  },
});
