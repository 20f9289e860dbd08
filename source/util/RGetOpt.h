// The command-line checker of a program whose options are single letters:
// "-x", or "-x value" for a letter followed by ":" in the option string.
//
// All arguments are checked when the object is made, left to right, up to
// the first error:
//   1 fatal          an argument missing inside the count
//   2 needs argument an option that takes a value is the last argument
//   3 too big        an argument of 1024 characters or more (detail: its
//                    index)
//   4 beyond the end an option after the first non-option argument
//   5 not recognized a letter not in the option string
// (detail: the option letter for 2, 4 and 5). Every other argument is a
// non-option argument; the first one's index is kept, the rest are
// accepted and ignored.
//
// The reporting constructor prints the error's message and the usage text
// to standard error, each followed by "\n", and ends the process with
// status 1. The quiet one only records the error (GetError).
#pragma once

#include "XTypes.h"

class RGetOpt {
public:
    static constexpr SInt32 kMaxOptionStrLen = 64;
    static constexpr SInt32 kMaxArgLen = 1024;  // an argument must be shorter

    enum : SInt32 {
        kNoError = 0,
        kFatal = 1,
        kNeedsArgument = 2,
        kArgumentTooBig = 3,
        kBeyondOptionList = 4,
        kNotRecognized = 5
    };

    // Asserts argc >= 1, argv and optionString present, and an option
    // string of at most 64 characters (these come from the program, not
    // from outside).
    RGetOpt(int argc, const char* const* argv, const char* optionString, const char* usage);
    RGetOpt(int argc, const char* const* argv, const char* optionString);

    // Whether "-ch" was given (the first one counts). For an option that
    // takes a value, `text` (room for kMaxArgLen bytes) receives it; the
    // caller passes a text exactly when the option takes one (asserted).
    Boolean FindOpt(char ch, char* text) const;

    SInt32 GetError() const { return itsError; }
    SInt32 GetErrorDetail() const { return itsErrorDetail; }
    SInt32 GetFirstNonOption() const { return itsFirstNonOption; }
    // The message of the recorded error, "No error." for none.
    void GetErrorMessage(char* text, SInt32 size) const;

private:
    void Validate();
    // 0 not an option letter, 1 a letter without a value, 2 with a value.
    SInt32 OptionKind(char ch) const;
    static Boolean IsOption(const char* arg) { return arg[0] == '-' && arg[1] != '\0' && arg[2] == '\0'; }

    int itsArgc;
    const char* const* itsArgv;
    SInt32 itsFirstNonOption = 0;
    SInt32 itsError = kNoError;
    SInt32 itsErrorDetail = 0;
    char itsOptionString[kMaxOptionStrLen + 1];
};
