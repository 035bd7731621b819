#pragma once
// Why a picture could not be imported.
#include <QString>

namespace VodudAde {

enum class ImageError {
    unreadable, // not a picture this computer can read
    notSaved,   // no pictures folder, or the copy could not be written
};

// The sentence shown to the user.
QString errorDescription(ImageError error);

} // namespace VodudAde
