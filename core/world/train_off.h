#pragma once

// Uploads the automatic-play settings for offline training as numbered key/value pairs on
// client notifies and starts the training; a failed upload shows a box. Always 1.
int g_UploadTrainOff();
