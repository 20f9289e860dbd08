// The system's own notification trap: encoding it, and its text when one
// arrives from another installation.
#include "UMIB_Topowatcher.h"

#include "UString.h"
#include "USNMPReader.h"
#include "USNMPWriter.h"

SInt32 UMIB_Topowatcher::EncodeNotifyTrap(unsigned char* buffer, SInt32* length, const unsigned char* message,
                                          const unsigned char* deviceName, const unsigned char* timestamp,
                                          const unsigned char* condition) {
    USNMPWriter::BeginTrapMessage(topowatcherGroup, 6, kTrapSpecific);
    const UInt32 subids[] = {GetTimestampSUBID(), GetMessageSUBID(), GetDeviceNameSUBID(), GetConditionSUBID()};
    const unsigned char* values[] = {timestamp, message, deviceName, condition};
    for (SInt32 i = 0; i < 4; ++i) {
        if (USNMPWriter::AddVariable(topowatcherGroup, subids[i], 0) != 0) break;
        // The value points at the caller's text, which lives past the encode.
        USNMPWriter::SetVariableValue(i + 1, values[i]);
    }
    // A binding that could not be added is remembered and returned here.
    return USNMPWriter::EncodePacket(buffer, length);
}

void UMIB_Topowatcher::GetTrapMesg(unsigned char* pstr) {
    Str255 time, message, device, condition;
    USNMPReader::GetVariableValueAsString(1, time);
    USNMPReader::GetVariableValueAsString(2, message);
    USNMPReader::GetVariableValueAsString(3, device);
    USNMPReader::GetVariableValueAsString(4, condition);
    UString::Printf(pstr, "[Topowatcher] %#s %#s: %#s:: %#s", time, message, device, condition);
}
