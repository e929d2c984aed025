// CRegData late-bound from JScript, which, unlike VBScript, takes GetDWord's unsigned result.
var failures = 0;
var radio = "Tarnix Script JS";
var key = "HKCU\\Software\\Varnok\\" + radio + "\\";
function check(ok, what) {
    if (!ok) {
        WScript.Echo("FAIL: " + what);
        failures++;
    }
}

var shell = new ActiveXObject("WScript.Shell");
var reg = new ActiveXObject("Tarnix.CRegData");
var other = new ActiveXObject("Tarnix.CRegData");

// The script host has no working RegDelete here: reg.exe clears the radio's key before and after.
function clear() { shell.Run('reg delete "HKCU\\Software\\Varnok\\' + radio + '" /f', 0, true); }
clear();

check(reg.GetDWord(radio, "Number", 42) === 42, "GetDWord of a missing key gives Default");
reg.SetDWord(radio, "Number", 7);
check(reg.GetDWord(radio, "Number", 42) === 7, "GetDWord gives what SetDWord wrote");
check(shell.RegRead(key + "Settings\\Number") === 7, "the registry holds the number");
other.SetDWord(radio, "Number", 4000000000);
check(reg.GetDWord(radio, "Number", 42) === 4000000000, "numbers above 2^31 come back unsigned");
check(reg.GetDWord(radio, "Missing", 4294967295) === 4294967295, "Default comes back whole");

reg.SetString(radio, "LastFile", "a.dat");
check(reg.GetString(radio, "LastFile", "none") === "a.dat", "GetString gives what SetString wrote");
check(reg.GetString(radio, "Missing", "none") === "none", "GetString of a missing value gives Default");
check(reg.SetBinary(radio, "Byte", 90, 1) === 1, "SetBinary of one byte");
check(reg.GetBinary(radio, "Byte", 0, 1) === 1, "GetBinary of one byte");
check(reg.GetDWord(radio, "Byte", 42) === 90, "a one-byte block read as a number");

clear();

if (failures === 0) WScript.Echo("OK");
WScript.Quit(failures);
