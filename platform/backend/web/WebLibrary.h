#pragma once
// The page's side of the browser backend (WebLibrary.js), called from C++.
extern "C" {
// Fills the canvas's CSS width and height, the device pixel ratio and the safe-area insets
// (top, right, bottom, left) in CSS pixels.
void fl_web_viewport(double* values);
double fl_web_device_pixel_ratio();
// Called on every touch, click and key: the first one starts the sound, as browsers ask.
void fl_web_user_gesture();
// Copies the data folder into the page's database; calls fl_web_flushed(ok) when done.
void fl_web_sync_storage();
// Vibrates for this many milliseconds where the browser can.
void fl_web_vibrate(int milliseconds);
bool fl_web_can_vibrate();
// Starts (at the next gesture) or stops the sound, pulling from fl_web_audio_mix.
void fl_web_audio_open(int sampleRate);
void fl_web_audio_close();
// Shows the status line in <pre id="status">.
void fl_web_set_status(const char* json);
// Whether the program runs in a page (false under node).
bool fl_web_in_page();
}
