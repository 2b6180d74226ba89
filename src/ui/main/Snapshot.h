// Snapshots: the picture as it was received (not the copy scaled to the screen), saved as PNG
// into the user's pictures folder, named by camera and time.
#pragma once

#include "platform/JpegDecoder.h"
#include "platform/Text.h"
#include "platform/Time.h"

#include <QImage>

// The pictures folder's "PocketKestro-C" folder.
CString SnapshotFolder();
// "<camera> YYYY-MM-DD HH-MM-SS.png"; characters a file name cannot hold become '_', and a camera
// without a name is "Camera <number from 1>".
CString SnapshotFileName(const CString& cameraName, int camera, const SYSTEMTIME& time);
// The bitmap's pixels, top row first.
QImage ImageOfDib(const CDib& dib);
// Writes the picture into the folder, creating it; a name already taken gets " (2)", " (3)" and
// so on. The path written, or empty when nothing could be.
CString SaveSnapshot(const CDib& dib, const CString& cameraName, int camera,
                     const SYSTEMTIME& time);
