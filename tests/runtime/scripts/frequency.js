// Frequency text and the offset rules late-bound from JScript.
var failures = 0;
function check(label, actual, expected) {
    if (actual !== expected) {
        WScript.Echo("FAIL " + label + ": got [" + actual + "], expected [" + expected + "]");
        failures++;
    }
}

var data = new ActiveXObject("Tarnix.Data");

check("ConvertFrequencyToText 3", data.ConvertFrequencyToText(146520000, 3, 46), "146.520");
check("ConvertFrequencyToText 2", data.ConvertFrequencyToText(146520000, 2, 46), "146.52");
check("ConvertFrequencyToText comma", data.ConvertFrequencyToText(146520000, 3, 44), "146,520");
check("ConvertFrequencyToText 7.125", data.ConvertFrequencyToText(7125000, 3, 46), "7.125");
check("ConvertFrequencyToText negative", data.ConvertFrequencyToText(-146520000, 3, 46), "-146.520");

check("FrequencyStrToLong 146.52", data.FrequencyStrToLong("146.52"), 146520000);
check("FrequencyStrToLong 146,52", data.FrequencyStrToLong("146,52"), 146520000);
check("FrequencyStrToLong MHz", data.FrequencyStrToLong("146.525 MHz"), 146525000);
check("FrequencyStrToLong kHz reading", data.FrequencyStrToLong("146520"), 146520000);
check("FrequencyStrToLong 146.5k", data.FrequencyStrToLong("146.5k"), 146500);
check("FrequencyStrToLong empty", data.FrequencyStrToLong(""), 0);
check("FrequencyStrToLong beyond range", data.FrequencyStrToLong("2148"), 0);

check("IsFrequencyInList match", data.IsFrequencyInList("146.520\t147.000", 147000000), 1);
check("IsFrequencyInList none", data.IsFrequencyInList("146.520\t147.000", 145000000), -1);
check("IsFrequencyInList empty list", data.IsFrequencyInList("", 0), 0);
check("IsFrequencyInList trailing TAB", data.IsFrequencyInList("146.52\t", 0), 1);

var decimal = data.GetDecimalSeparator();
check("GetDecimalSeparator", decimal === 46 || decimal === 44, true);
var mark = String.fromCharCode(decimal);
check("ConvertOffsetFrequencyToText kHz", data.ConvertOffsetFrequencyToText(600000, 2), "600 kHz");
check("ConvertOffsetFrequencyToText 25 kHz", data.ConvertOffsetFrequencyToText(25000, 2), "025 kHz");
check("ConvertOffsetFrequencyToText MHz", data.ConvertOffsetFrequencyToText(5000000, 2), "5" + mark + "00 MHz");
check("ConvertOffsetFrequencyToText 7.6", data.ConvertOffsetFrequencyToText(7600000, 1), "7" + mark + "6 MHz");

check("GetOffsetForFrequency 29999999", data.GetOffsetForFrequency(29999999), 100000);
check("GetOffsetForFrequency 146520000", data.GetOffsetForFrequency(146520000), 600000);
check("GetOffsetForFrequency 1296000000", data.GetOffsetForFrequency(1296000000), 25000000);
check("GetARSOffset 147000000", data.GetARSOffset(147000000), 2);
check("GetARSOffset 147400000", data.GetARSOffset(147400000), 0);
check("GetARSOffset 445000001", data.GetARSOffset(445000001), 1);
check("CalcTxFrequency plus", data.CalcTxFrequency(146940000, 600000, 2), 147540000);
check("CalcTxFrequency 3", data.CalcTxFrequency(146940000, 600000, 3), -1);
check("CalcTxFrequency 5", data.CalcTxFrequency(146940000, 600000, 5), 146940000);

if (failures === 0) WScript.Echo("OK");
WScript.Quit(failures);
