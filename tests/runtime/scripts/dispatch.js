// Every member late-bound from JScript, which passes whole numbers as 32-bit integers and
// strings as automation strings: the calls that go straight to the methods, and the wrong
// types and counts the type library refuses. JScript reports the dispatch status itself:
// an error is expected as its low word (5 type mismatch, 10 overflow, 14 wrong number of
// arguments).
var failures = 0;
// The expanded text comes with its terminating zero here.
var expected = new ActiveXObject("WScript.Shell").ExpandEnvironmentStrings("%TARNIX_SCRIPT_HOST%").replace(/\0/g, "");
if (WScript.FullName.toLowerCase() !== expected.toLowerCase()) {
    WScript.Echo("FAIL host: " + WScript.FullName + ", expected " + expected);
    failures++;
}

function check(label, call, wanted) {
    var actual;
    try {
        actual = call();
    } catch (e) {
        actual = "error " + (e.number & 0xFFFF);
    }
    if (actual !== wanted) {
        WScript.Echo("FAIL " + label + ": got [" + actual + "], expected [" + wanted + "]");
        failures++;
    }
}

var radio = "TarnixScriptDispatchJ";
var shell = new ActiveXObject("WScript.Shell");
// The script host has no working RegDelete here: reg.exe clears the radio's key before and after.
function clear() { shell.Run("reg delete \"HKCU\\Software\\Varnok\\" + radio + "\" /f", 0, true); }
clear();

var data = new ActiveXObject("Tarnix.Data");
var port = new ActiveXObject("Tarnix.SerialPort");
var settings = new ActiveXObject("Tarnix.CRegData");
var range = new ActiveXObject("Tarnix.AddFrequencyRange");

check("TranslateKey", function () { return data.TranslateKey("Mid-H", 11); }, 6);
check("TranslateKey by another case", function () { return data.translatekey("High", 11); }, 2);
check("TranslateKey number for text", function () { return data.TranslateKey(5, 11); }, -1);
check("TranslateKey text for number", function () { return data.TranslateKey("Low", "11"); }, 0);
check("TranslateKey fraction", function () { return data.TranslateKey("Low", 11.4); }, 0);
check("TranslateKey bad number", function () { return data.TranslateKey("Low", "eleven"); }, "error 5");
check("TranslateKey overflow", function () { return data.TranslateKey("Low", 1e12); }, "error 10");
check("TranslateKey too few", function () { return data.TranslateKey("Low"); }, "error 14");
check("TranslateKey too many", function () { return data.TranslateKey("Low", 11, 1); }, "error 14");
check("GetHeader", function () { return data.GetHeader(15); }, "Tx\nPower");
check("GetHeader last", function () { return data.GetHeader(56); }, "Icon");
check("GetHeader 0", function () { return data.GetHeader(0); }, "");
check("GetHeader lowest", function () { return data.GetHeader(-2147483648); }, "");
check("GetHeader text", function () { return data.GetHeader("27"); }, "Bank 1");
check("GetHeader bad text", function () { return data.GetHeader("abc"); }, "error 5");
check("GetHeader too many", function () { return data.GetHeader(1, 2); }, "error 14");
check("GetHeader 11", function () { return data.GetHeader(11); }, "Rx\nCTCSS");
check("GetHeader 13, the same text", function () { return data.GetHeader(13); }, "Rx\nCTCSS");
check("Counter", function () { return data.Counter; }, 0);
check("Counter written", function () { data.Counter = -300; return data.Counter; }, -300);
check("Counter overflow", function () { data.Counter = 40000; return data.Counter; }, "error 10");
check("Counter kept", function () { return data.Counter; }, -300);
check("GetDecimalSeparator", function () { var d = data.GetDecimalSeparator(); return d === 46 || d === 44; }, true);
check("ConvertFrequencyToText", function () { return data.ConvertFrequencyToText(146520000, 3, 46); }, "146.520");
check("ConvertFrequencyToText too few", function () { return data.ConvertFrequencyToText(146520000); }, "error 14");
check("FrequencyStrToLong", function () { return data.FrequencyStrToLong("146.525 MHz"); }, 146525000);
check("FrequencyStrToLong number", function () { return data.FrequencyStrToLong(146); }, 146000000);
check("GetOffsetForFrequency", function () { return data.GetOffsetForFrequency(446000000); }, 5000000);
check("GetARSOffset", function () { return data.GetARSOffset(445000001); }, 1);
check("IsFrequencyInList", function () { return data.IsFrequencyInList("146.52\t147.00", 147000000); }, 1);
check("ConvertOffsetFrequencyToText", function () { return data.ConvertOffsetFrequencyToText(600000, 2); }, "600 kHz");
check("CalcTxFrequency", function () { return data.CalcTxFrequency(146940000, 600000, 1); }, 146340000);
check("CalcTxFrequency bad text", function () { return data.CalcTxFrequency(146940000, "zz", 1); }, "error 5");
check("ShowBandBandEditor bad text", function () { return data.ShowBandBandEditor("abc"); }, "error 5");
check("AboutBox too few", function () { return data.AboutBox("1.0"); }, "error 14");

check("GetPortNum", function () { return port.GetPortNum(); }, 0);
check("SetPortNum", function () { port.SetPortNum(12); return port.GetPortNum(); }, 12);
check("SetPortNum text", function () { port.SetPortNum("4"); return port.GetPortNum(); }, 4);
check("SetPortNum bad text", function () { return port.SetPortNum("x"); }, "error 5");
check("ClosePort", function () { port.ClosePort(); return port.GetCommError(); }, 0);
check("PurgeComm", function () { return port.PurgeComm(); }, undefined);
check("GetSelectedComPort", function () { return port.GetSelectedComPort(radio); }, 0);
check("WriteCommByte overflow", function () { return port.WriteCommByte(300); }, "error 10");
check("ReadCommByte too many", function () { return port.ReadCommByte(1); }, "error 14");
check("WriteCommBytes nothing", function () { return port.WriteCommBytes(1, 0, 0); }, 0);
check("FindComPorts bad text", function () { return port.FindComPorts("abc"); }, "error 5");
check("SetupPort too few", function () { return port.SetupPort(); }, "error 14");

check("SetString", function () { settings.SetString(radio, "Name", "value"); return settings.GetString(radio, "Name", "d"); }, "value");
check("GetString absent", function () { return settings.GetString(radio, "Absent", "default"); }, "default");
check("GetString number", function () { return settings.GetString(radio, "Absent", 12); }, "12");
check("GetString too few", function () { return settings.GetString(radio, "Name"); }, "error 14");
check("SetDWord", function () { settings.SetDWord(radio, "Number", 4000000000); return settings.GetDWord(radio, "Number", 7); }, 4000000000);
check("GetDWord absent", function () { return settings.GetDWord(radio, "Absent", 7); }, 7);
check("GetDWord bad default", function () { return settings.GetDWord(radio, "Absent", "x"); }, "error 5");
// A number stands for a buffer of one byte, whatever size the script names.
check("SetBinary", function () { return settings.SetBinary(radio, "Byte", 66, 16); }, 1);
check("SetBinary bad size", function () { return settings.SetBinary(radio, "Byte", 66, "x"); }, "error 5");
check("SetupFrequencyRangeToAdd bad text", function () { return range.SetupFrequencyRangeToAdd("abc"); }, "error 5");
check("SetupFrequencyRangeToAdd too few", function () { return range.SetupFrequencyRangeToAdd(); }, "error 14");

clear();
if (failures === 0) WScript.Echo("OK");
WScript.Quit(failures);
