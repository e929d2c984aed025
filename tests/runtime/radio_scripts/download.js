// The same download from JScript, which passes whole numbers as 32-bit integers: a window of
// 0 is a VT_I4 here. JScript has no variable by reference, so the answer is read a byte at a
// time with ReadCommByte (the image holds no 255, which stands for "no byte").
var failures = 0;
function check(ok, label) {
    if (!ok) {
        WScript.Echo("FAIL " + label);
        failures++;
    }
}
var expected = new ActiveXObject("WScript.Shell").ExpandEnvironmentStrings("%TARNIX_SCRIPT_HOST%").replace(/\0/g, "");
check(WScript.FullName.toLowerCase() === expected.toLowerCase(), "host: " + WScript.FullName + ", expected " + expected);

var port = new ActiveXObject("Tarnix.SerialPort");
port.SetPortNum(3);
check(port.Open(0) === 1, "Open(0)");
check(port.OpenPort(0, 115200, 0, 8, 0) === 1, "OpenPort(0, 115200, 0, 8, 0)");
check(port.ValidateIsVarnokCable(0) === 1, "ValidateIsVarnokCable(0)");
check(port.WriteCommByte("R".charCodeAt(0)) === 1, "the read command");
var answer = [];
for (var tries = 0; answer.length < 1027 && tries < 20000; tries++) {
    var b = port.ReadCommByte();
    if (b !== 255) answer.push(b);
}
check(answer.length === 1027, "the answer's length: " + answer.length);
if (answer.length === 1027) {
    check(answer[0] * 256 + answer[1] === 1024, "the image's size");
    var sum = 0, wrong = -1;
    for (var i = 0; i < 1024; i++) {
        if (answer[2 + i] !== (7 * i + 3) % 255 && wrong < 0) wrong = i;
        sum = (sum + answer[2 + i]) % 256;
    }
    check(wrong < 0, "image byte " + wrong);
    check(answer[1026] === sum, "the checksum");
}
port.ClosePort();
if (failures === 0) WScript.Echo("OK");
else WScript.Quit(1);
