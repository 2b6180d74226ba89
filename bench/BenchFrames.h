// Pictures of the demo server's stream as the client receives them, one whole JPEG for each
// size the client asks for (bench/frames, saved by bench/capture_frames.py).
#pragma once

#include "BenchJpeg.h"

#include <turbojpeg.h>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct Frame {
    std::string name;  // WIDTHxHEIGHT, as the file is named
    int width = 0;
    int height = 0;
    Bytes jpeg;
};

// The sizes: the default window upright, its turned portrait, then the larger screens.
inline const std::vector<Frame>& StreamFrames() {
    static const std::vector<Frame> frames = [] {
        const char* const names[] = {"239x162", "283x239", "640x480", "1280x720", "1920x1080"};
        std::vector<Frame> loaded;
        for (const char* name : names) {
            QFile file(QStringLiteral(KESTRO_BENCH_FRAMES "/%1.jpg").arg(QLatin1String(name)));
            if (!file.open(QIODevice::ReadOnly)) {
                std::abort();  // a missing picture would silently measure nothing
            }
            const QByteArray bytes = file.readAll();
            Frame frame;
            frame.name = name;
            const QStringList sides = QString::fromLatin1(name).split(QLatin1Char('x'));
            frame.width = sides[0].toInt();
            frame.height = sides[1].toInt();
            frame.jpeg.assign(bytes.begin(), bytes.end());
            loaded.push_back(std::move(frame));
        }
        return loaded;
    }();
    return frames;
}

inline const Frame& StreamFrame(const std::string& name) {
    for (const Frame& frame : StreamFrames()) {
        if (frame.name == name) {
            return frame;
        }
    }
    std::abort();
}

// The JPEG as the demo server renders its pictures: 32-bit RGB.
inline QImage DecodeToImage(const Bytes& jpeg) {
    const tjhandle decoder = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                            &colourSpace) != 0) {
        std::abort();
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), image.bits(), width,
                      static_cast<int>(image.bytesPerLine()), height, TJPF_BGRA, 0) != 0) {
        std::abort();
    }
    tjDestroy(decoder);
    return image;
}

}  // namespace bench
