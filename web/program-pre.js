// The program's own files (content/, fonts/) sit at the root of the virtual file system, as
// in a build folder: the program is /fistline there, which /proc/self/exe tells.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.symlink('/fistline', '/proc/self/exe');
});
