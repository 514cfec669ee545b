#pragma once

// The Java side's classes and methods that native code calls, with their JNI signatures:
// what the host application's Java classes implement. All are static methods. Their callers and
// what happens when one is missing: README.md beside this file, with the native entry points.
namespace host {
namespace java {

struct Method {
    const char *name;
    const char *signature;
};

constexpr const char *kMainClass = "com/vidozuzo/release/vidozuzo";
constexpr const char *kAudioRecordClass = "com/vidozuzo/release/AudioRecord";
constexpr const char *kEmojiItemClass = "com/vidozuzo/release/EmojiItem";

// kMainClass
constexpr Method kRequestPermission{"requestPermission", "()V"};
constexpr Method kLogAppEvent{"logAppEvent", "(Ljava/lang/String;JJ)V"};
constexpr Method kOpenAccountRegistration{"openAccountRegistration", "(Ljava/lang/String;)V"};
constexpr Method kOpenUrl{"openURL", "(Ljava/lang/String;)V"};
constexpr Method kGetBatteryLevel{"getBatteryLevel", "()F"};
constexpr Method kGetVersionCode{"getVersionCode", "()I"};
constexpr Method kGetPackageId{"getPackageId", "()Ljava/lang/String;"};
constexpr Method kSealSecret{"sealSecret", "([B)[B"};     // null on failure
constexpr Method kUnsealSecret{"unsealSecret", "([B)[B"}; // null on failure
constexpr Method kShowTextInput{"showTextInput", "(Ljava/lang/String;III)V"}; // text, mode, flags, max length
constexpr Method kHideTextInput{"hideTextInput", "()V"};
constexpr Method kShowMessageBox{"showMessageBox", "(Ljava/lang/String;Ljava/lang/String;)V"}; // title, text

// kAudioRecordClass
constexpr Method kStartRecord{"startRecord", "(Ljava/lang/String;)Z"};
constexpr Method kStopRecord{"stopRecord", "()V"};

// kEmojiItemClass: tip, short code, width, height, code point, pixels (width x height)
constexpr Method kEmojiItemInit{"<init>", "(Ljava/lang/String;Ljava/lang/String;IIJ[I)V"};

} // namespace java
} // namespace host
