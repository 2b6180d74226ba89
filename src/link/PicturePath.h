// What the data connection writes besides the session's models: the frames' way to the screen.
#pragma once

class CVideoDisplay;
class CDownloadProgress;
class CFrameRouter;

struct PicturePath {
    CVideoDisplay& display;
    CDownloadProgress& progress;
    CFrameRouter& router;
};
