// Under node the data folder given with --data-dir is the host's own folder of that name.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var args = process.argv.slice(2);
  for (var i = 0; i < args.length; ++i) {
    var dir = null;
    if (args[i] === '--data-dir' && i + 1 < args.length) dir = args[i + 1];
    else if (args[i].indexOf('--data-dir=') === 0) dir = args[i].slice('--data-dir='.length);
    if (!dir) continue;
    var path = require('path').resolve(dir);
    require('fs').mkdirSync(path, { recursive: true });
    FS.mkdirTree(path);
    FS.mount(NODEFS, { root: path }, path);
  }
});
// Node's fetch takes no file paths: the wasm is read from the file beside this one.
Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'fistline-node.wasm'));
