// Road 1: a host fills its channel grid. It takes the column headings and the drop-down
// list of every coded column from a Data object, turns the user's choice back into a code,
// and fills the frequency columns of a few repeater channels.
#include <cstdio>
#include <string>
#include <vector>

#include "support/host/host.h"

namespace {

// Plays the part of a host application that fills a channel grid through one Data object:
// headings, drop-down lists, codes, then frequencies. Strings returned by the library pass through
// Take, which puts the BSTR into an owning host::Bstr and returns a std::string copy, so a BSTR
// must not be used after it. SplitAtTabs cuts the lists, which arrive as one text. Failed checks
// of headings, lists and codes are counted and become the exit code.
std::string Take(BSTR text) {
    host::Bstr owned;
    *owned.out() = text;
    return owned.ansi();
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '|';
    return text;
}

// Starts with one entry, so n tabs give n + 1 entries: "a\t\tb" becomes "a", "" and "b", and an
// empty list still has one empty entry.
std::vector<std::string> SplitAtTabs(const std::string& list) {
    std::vector<std::string> entries(1);
    for (char c : list) {
        if (c == '\t')
            entries.emplace_back();
        else
            entries.back() += c;
    }
    return entries;
}

// Ties a grid column, whose number GetHeader takes, to the value type that GetStringList takes;
// the two numbers differ for most columns.
struct CodedColumn {
    int column;
    int value_type;
    std::vector<short> codes;  // what this radio stores in the field
};

// Counting(6) gives the codes 0 to 5.
std::vector<short> Counting(short count) {
    std::vector<short> codes;
    for (short i = 0; i < count; ++i) codes.push_back(i);
    return codes;
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    {
        // The block around this part ends the life of data before CoUninitialize is called.
        CLSID clsid{};
        host::Ptr<IData> data;
        if (FAILED(CLSIDFromProgID(L"Tarnix.Data", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IData, data.out_void()))) {
            std::printf("Tarnix.Data cannot be created: is Tarnix.dll registered?\n");
            return 1;
        }

        std::printf("Road 1: the channel grid\n\nColumn headings (| is the line break of a two-line heading):\n");
        for (int column = 1; column <= 56; ++column) {
            BSTR heading = nullptr;
            data->GetHeader(column, &heading);
            std::string text = Take(heading);
            // Each of the 56 columns must have a heading; an empty one counts as a failure.
            if (text.empty()) ++failures;
            std::printf("  %2d %-22s%s", column, OneLine(text).c_str(), column % 3 == 0 ? "\n" : "");
        }

        // The codes needn't be in order or without gaps: the list for value type 9 has 12 between
        // 1 and 2 and ends with 128.
        const CodedColumn coded[] = {
            {3, 3, {255, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
            {4, 2, Counting(6)},
            {6, 4, Counting(13)},
            {9, 10, Counting(14)},
            {10, 13, Counting(50)},
            {14, 1, Counting(6)},
            {15, 11, Counting(7)},
            {16, 8, Counting(5)},
            {17, 9, {0, 1, 12, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 128}},
            {22, 7, Counting(7)},
        };
        std::printf("\n\nDrop-down lists of the coded columns:\n");
        for (const CodedColumn& c : coded) {
            // VT_I2 is a 16-bit integer, which is why the data can be filled through a short
            // pointer in the next line.
            SAFEARRAY* codes = SafeArrayCreateVector(VT_I2, 0, static_cast<ULONG>(c.codes.size()));
            for (size_t i = 0; i < c.codes.size(); ++i) static_cast<short*>(codes->pvData)[i] = c.codes[i];
            BSTR list = nullptr;
            data->GetStringList(&codes, c.value_type, &list);
            SafeArrayDestroy(codes);
            BSTR heading = nullptr;
            data->GetHeader(c.column, &heading);
            const std::vector<std::string> entries = SplitAtTabs(Take(list));
            // One entry is expected for each code, so that the place of the user's choice in the
            // list also finds its code.
            if (entries.size() != c.codes.size()) ++failures;
            std::printf("  %-18s", OneLine(Take(heading)).c_str());
            // Eight entries go on a line; the test of i keeps the break away from the first entry.
            for (size_t i = 0; i < entries.size(); ++i)
                std::printf("%s[%s]", i % 8 == 0 && i ? "\n                    " : " ", entries[i].c_str());
            std::printf("\n");
        }

        std::printf("\nThe user picks an entry; its code goes back into the channel:\n");
        const struct {
            const char* text;
            int value_type;
        } picks[] = {{"Mid-L", 11}, {"T Sql", 10}, {"8.33 kHz", 9}, {"100.0 Hz", 13}, {"-DUP", 2}};
        for (const auto& pick : picks) {
            host::Bstr text = host::Bstr::FromAnsi(pick.text);
            // Starts at -1, so a call that leaves the code untouched is counted as a failure
            // below.
            int code = -1;
            data->TranslateKey(text.get(), pick.value_type, &code);
            BSTR shown = SysAllocString(L"");
            data->TranslateValue(code, pick.value_type, &shown);
            const std::string back = Take(shown);
            // The check is a round trip: the text becomes a code, and that code must give exactly
            // the same text again.
            if (code < 0 || back != pick.text) ++failures;
            std::printf("  %-9s (value type %2d) -> code %3d -> \"%s\"\n", pick.text, pick.value_type, code,
                        back.c_str());
        }

        unsigned char decimal = '.';
        data->GetDecimalSeparator(&decimal);
        std::printf("\nFrequency columns of some repeater channels (decimal separator '%c'):\n", decimal);
        std::printf("  %-12s %-12s %-12s %-10s\n", "Receive", "Transmit", "Offset", "Direction");
        // Frequencies are whole numbers of Hz, so 146520000 is 146.52 MHz.
        const LONG channels[] = {146520000, 146940000, 147060000, 145230000, 444100000, 448175000, 53050000};
        std::string receive_column;
        for (LONG rf : channels) {
            LONG direction = 0, offset = 0, tf = 0;
            data->GetARSOffset(rf, &direction);
            data->GetOffsetForFrequency(rf, &offset);
            // Needs the direction and the offset from the two calls above, so it has to come after
            // them.
            data->CalcTxFrequency(rf, offset, static_cast<int>(direction), &tf);
            BSTR rx = nullptr, tx = nullptr, offset_text = nullptr, direction_text = SysAllocString(L"");
            data->ConvertFrequencyToText(rf, 4, decimal, &rx);
            data->ConvertFrequencyToText(tf, 4, decimal, &tx);
            data->ConvertOffsetFrequencyToText(offset, 2, &offset_text);
            data->TranslateValue(direction, 2, &direction_text);
            // Kept in a variable because it is used twice, in the printed row and in
            // receive_column; Take can be called only once for a BSTR.
            const std::string rx_text = Take(rx);
            std::printf("  %-12s %-12s %-12s %-10s\n", rx_text.c_str(), Take(tx).c_str(), Take(offset_text).c_str(),
                        Take(direction_text).c_str());
            // Builds the receive column as one text with a tab between rows and none in front, to
            // be searched by IsFrequencyInList further down.
            receive_column += (receive_column.empty() ? "" : "\t") + rx_text;
        }

        std::printf("\nThe user types into the grid:\n");
        const struct {
            const char* receive;
            // The inputs differ on purpose in form: with a point, with a comma, without any
            // separator and with the unit written out.
            const char* transmit;
        } typed[] = {{"146.94", "146.34"}, {"147060", "147.66 MHz"}, {"446,5", "446,5"}, {"146.52", "146.545"}};
        for (const auto& t : typed) {
            host::Bstr rx_text = host::Bstr::FromAnsi(t.receive), tx_text = host::Bstr::FromAnsi(t.transmit);
            LONG rf = 0, tf = 0, offset = 0, position = -1;
            data->FrequencyStrToLong(rx_text.get(), &rf);
            data->FrequencyStrToLong(tx_text.get(), &tf);
            int shift = 0;
            // Works on both converted frequencies, so the two FrequencyStrToLong calls come first.
            // It fills the shift and the offset.
            data->CalcOffsetFrequency(0, rf, &shift, tf, &offset);
            // This text stays in place when the shift is 3, because TranslateValue is then
            // skipped.
            BSTR offset_text = nullptr, shift_text = SysAllocString(L"(no usable offset)");
            data->ConvertOffsetFrequencyToText(offset, 2, &offset_text);
            if (shift != 3) data->TranslateValue(shift, 2, &shift_text);  // 3: the distance is no offset
            host::Bstr column = host::Bstr::FromAnsi(receive_column);
            data->IsFrequencyInList(column.get(), rf, &position);
            std::printf("  Rx \"%s\" Tx \"%s\" -> %ld / %ld Hz, offset %s %s, channel row %ld\n", t.receive, t.transmit,
                        static_cast<long>(rf), static_cast<long>(tf), Take(offset_text).c_str(),
                        Take(shift_text).c_str(), static_cast<long>(position));
        }
    }
    CoUninitialize();
    std::printf("\n%s\n", failures ? "Road 1 FAILED" : "Road 1 done.");
    // The exit code is the number of failed checks. The frequency tables are only printed and
    // don't add to it.
    return failures;
}
