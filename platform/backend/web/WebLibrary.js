// The page's side of the browser backend: viewport, storage copies, vibration, sound and the
// status line. Linked into the program with --js-library.
mergeInto(LibraryManager.library, {
  fl_web_viewport: function (out) {
    var canvas = document.getElementById('canvas');
    var rect = canvas.getBoundingClientRect();
    var probe = document.getElementById('safe-area');
    var insets = [0, 0, 0, 0];
    if (probe) {
      var style = getComputedStyle(probe);
      insets = [style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft].map(parseFloat);
    }
    var values = [rect.width || window.innerWidth, rect.height || window.innerHeight,
                  window.devicePixelRatio || 1].concat(insets);
    for (var i = 0; i < 7; ++i) HEAPF64[(out >> 3) + i] = values[i] || 0;
  },
  fl_web_device_pixel_ratio: function () { return window.devicePixelRatio || 1; },

  fl_web_user_gesture__deps: ['$flAudio'],
  fl_web_user_gesture: function () {
    if (flAudio.wanted && !flAudio.context) flAudio.start();
    if (flAudio.context && flAudio.context.state === 'suspended') flAudio.context.resume();
  },

  fl_web_sync_storage: function () {
    FS.syncfs(false, function (err) {
      if (err) console.error('Saving into the page database failed: ' + err);
      Module['_fl_web_flushed'](err ? 0 : 1);
    });
  },

  fl_web_vibrate: function (ms) { if (navigator.vibrate) navigator.vibrate(ms); },
  fl_web_can_vibrate: function () { return typeof navigator.vibrate === 'function'; },

  $flAudio: {
    wanted: 0, context: null, node: null, buffer: 0, frames: 1024,
    start: function () {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      flAudio.context = new Context({ sampleRate: flAudio.wanted });
      flAudio.node = flAudio.context.createScriptProcessor(flAudio.frames, 0, 2);
      flAudio.buffer = _malloc(flAudio.frames * 8);
      flAudio.node.onaudioprocess = function (e) {
        var left = e.outputBuffer.getChannelData(0), right = e.outputBuffer.getChannelData(1);
        var n = left.length;
        Module['_fl_web_audio_mix'](flAudio.buffer, n);
        var base = flAudio.buffer >> 2;
        for (var i = 0; i < n; ++i) { left[i] = HEAPF32[base + 2 * i]; right[i] = HEAPF32[base + 2 * i + 1]; }
      };
      flAudio.node.connect(flAudio.context.destination);
    },
  },
  fl_web_audio_open__deps: ['$flAudio'],
  fl_web_audio_open: function (rate) { flAudio.wanted = rate; },
  fl_web_audio_close__deps: ['$flAudio'],
  fl_web_audio_close: function () {
    flAudio.wanted = 0;
    if (flAudio.node) { flAudio.node.disconnect(); flAudio.node.onaudioprocess = null; }
    if (flAudio.context) flAudio.context.close();
    if (flAudio.buffer) _free(flAudio.buffer);
    flAudio.node = null; flAudio.context = null; flAudio.buffer = 0;
  },

  fl_web_set_status: function (json) {
    var element = document.getElementById('status');
    if (element) element.textContent = UTF8ToString(json);
  },
  fl_web_in_page: function () { return typeof document !== 'undefined'; },
});
