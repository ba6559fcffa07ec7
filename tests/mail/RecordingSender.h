// A mail system for tests: keeps every message handed to it with its flags, and answers with the
// code the test chooses.
#pragma once

#include "mail/MapiSender.h"

#include <string>
#include <vector>

class RecordingSender : public norvanta::IMapiSender {
public:
    int32_t Code = norvanta::SUCCESS_SUCCESS;
    std::string Error; // what ErrorText gives
    std::vector<norvanta::MapiMessage> Messages;
    std::vector<uint32_t> Flags;

    int32_t SendMail(const norvanta::MapiMessage& message, uint32_t flags) override {
        Messages.push_back(message);
        Flags.push_back(flags);
        return Code;
    }
    std::string ErrorText() const override { return Error; }
};
