#include "platform/Keys.h"

#include <Qt>
#include <array>

namespace {

struct KeyPair {
    int qtKey;
    unsigned virtualKey;
};

constexpr std::array kKeys{
    KeyPair{Qt::Key_Return, VK_RETURN}, KeyPair{Qt::Key_Enter, VK_RETURN},
    KeyPair{Qt::Key_Escape, VK_ESCAPE}, KeyPair{Qt::Key_Space, VK_SPACE},
    KeyPair{Qt::Key_End, VK_END},       KeyPair{Qt::Key_Home, VK_HOME},
    KeyPair{Qt::Key_Left, VK_LEFT},     KeyPair{Qt::Key_Up, VK_UP},
    KeyPair{Qt::Key_Right, VK_RIGHT},   KeyPair{Qt::Key_Down, VK_DOWN},
};

}  // namespace

unsigned VirtualKeyFromQtKey(int qtKey) {
    // The camera keys and the montage's (M, G): digits and letters have the same codes in both,
    // their characters in upper case.
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || qtKey == Qt::Key_Q || qtKey == Qt::Key_W ||
        qtKey == Qt::Key_E || qtKey == Qt::Key_R || qtKey == Qt::Key_T || qtKey == Qt::Key_Y ||
        qtKey == Qt::Key_M || qtKey == Qt::Key_G) {
        return static_cast<unsigned>(qtKey);
    }
    for (const KeyPair& pair : kKeys) {
        if (pair.qtKey == qtKey) {
            return pair.virtualKey;
        }
    }
    return 0;
}
