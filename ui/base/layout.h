#pragma once

#include <string>
#include <vector>

#include "platform/engine/geometry.h"

class KIniFile;

namespace eng {
class Node;
}

// Every layout number of the interface, read by name from the layout ini files. Each file is
// loaded once for the life of the process (a failed load too: it stays missing). Main thread only.
class KuiLayout {
public:
    KuiLayout() = delete;

    // Every section a layout read names is this prefix and the caller's short name.
    static constexpr const char *kSectionPrefix = "VelmarossaMobile.";
    // A bare name (neither "/" nor "\") stands for this folder + the name.
    static constexpr const char *kConfigFolder = "ui/config/";
    // Value texts are read up to this many characters.
    enum { VALUE_TEXT_MAX = 63 };

    struct SafeAreaInsets {
        float left = 0;
        float right = 0;
        float top = 0;
        float bottom = 0;
    };
    struct SafeAreaPositionBinding {
        eng::Node *node; // one reference held by the list
        std::string file;
        std::string section;
    };

    static std::string ResolveIniPath(const char *pFile);
    // The cached file; null for an absent or empty name or a file that failed to load.
    static KIniFile *GetIni(const char *pFile);

    // A number is always finite; it is a double, as a value may exceed the float range.
    static double Float(const char *pFile, const char *pSection, const char *pKey);
    static eng::Vec2 Point(const char *pFile, const char *pSection, const char *pKey);
    // True for a non-empty string, cut to the buffer. With a loaded file the buffer is emptied
    // first; without one (or with no usable buffer) it is left as it was.
    static bool OptionalString(const char *pFile, const char *pSection, const char *pKey, char *pBuffer, int nSize);

    static eng::Vec2 Position(const char *pFile, const char *pSection);
    static eng::Vec2 PositionInParent(const char *pFile, const char *pSection, const eng::Node *pParent);
    static void ApplyContentAlign(const eng::Node *pNode, const char *pFile, const char *pSection, eng::Vec2 *pPoint);
    static void RegisterSafeAreaPosition(eng::Node *pNode, const char *pFile, const char *pSection);
    // Drops at once the records of root and every node below it (a closing scene's nodes).
    static void ReleaseSafeAreaRecords(const eng::Node *pRoot);

    static SafeAreaInsets &MutableSafeAreaInsets();
    static const std::vector<SafeAreaPositionBinding> &SafeAreaPositionBindings();

    // Layout arithmetic: numbers may be missing (0), so a division by 0 gives 0, and whole
    // numbers truncate toward zero, saturate at the int range and take NaN as 0.
    static double Div(double dA, double dB) { return dB == 0 ? 0.0 : dA / dB; }
    static int ToInt(double d);

    // The number and pair readers of one value text (at most VALUE_TEXT_MAX bytes are read).
    // A number is always finite; a pair gives false when the text does not hold two numbers.
    static double ParseNumber(const char *pText, size_t nLen);
    static bool ParsePair(const char *pText, size_t nLen, eng::Vec2 *pOut);

    // Empties the file cache and releases every safe-area record: after a new package list is
    // opened the same names may read other files, so what was read before must not be kept.
    static void Reload();
};

// Position, content alignment, then the safe-area record.
void ApplyLayoutToNode(eng::Node *pNode, const char *pFile, const char *pSection);
// Position with the parent's content alignment, then the node's own; no safe-area record.
void ApplyLayoutInParent(eng::Node *pNode, const eng::Node *pParent, const char *pFile, const char *pSection);
// "ScaleToScreen" (fx, fy): scale x = fx * visible width / content width, y likewise; an axis
// whose factor or content size is 0 keeps its scale.
void ApplyLayoutScaleToScreen(eng::Node *pNode, const char *pFile, const char *pSection);
