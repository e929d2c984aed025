' Every member late-bound from VBScript, which passes small literals as 16-bit integers and
' variables by reference: typical, boundary and wrong-type arguments, and the script host's
' own errors for them (13 type mismatch, 6 overflow, 450 wrong number of arguments).
Option Explicit
Dim failures, data, port, settings, range, radio, column, value, small
failures = 0
radio = "TarnixScriptDispatch"

' The script host itself, so that a run names the build that answered: a host of the other
' bitness would have found the other registration.
Dim expected
expected = CreateObject("WScript.Shell").ExpandEnvironmentStrings("%TARNIX_SCRIPT_HOST%")
If LCase(WScript.FullName) <> LCase(expected) Then
    WScript.Echo "FAIL host: " & WScript.FullName & ", expected " & expected
    failures = failures + 1
End If

' Each check is one line: the call, then Expect with the host's error number of that call
' (Wine's script engine has no Eval): "error N" is expected for a call that fails with N.
Dim got
Sub Expect(number, label, wanted)
    Dim actual
    If number <> 0 Then actual = "error " & number Else actual = got
    If CStr(actual) <> CStr(wanted) Then
        WScript.Echo "FAIL " & label & ": got [" & actual & "], expected [" & wanted & "]"
        failures = failures + 1
    End If
    got = Empty
End Sub

' The script host has no working RegDelete here: reg.exe clears the radio's key before and after.
Sub Clear()
    CreateObject("WScript.Shell").Run "reg delete ""HKCU\Software\Varnok\" & radio & """ /f", 0, True
End Sub
Clear

On Error Resume Next
Set data = CreateObject("Tarnix.Data")
Set port = CreateObject("Tarnix.SerialPort")
Set settings = CreateObject("Tarnix.CRegData")
Set range = CreateObject("Tarnix.AddFrequencyRange")

Err.Clear: got = data.TranslateKey("Mid-H", 11): Expect Err.Number, "data.TranslateKey(""Mid-H"", 11)", 6
Err.Clear: got = data.translatekey("Low", 11): Expect Err.Number, "data.translatekey(""Low"", 11)", 0
Err.Clear: got = data.TranslateKey("Low", "11"): Expect Err.Number, "data.TranslateKey(""Low"", ""11"")", 0
Err.Clear: got = data.TranslateKey(5, 11): Expect Err.Number, "data.TranslateKey(5, 11)", -1
Err.Clear: got = data.TranslateKey("Low", 70000): Expect Err.Number, "data.TranslateKey(""Low"", 70000)", -1
Err.Clear: got = data.TranslateKey("Low", "eleven"): Expect Err.Number, "data.TranslateKey(""Low"", ""eleven"")", "error 13"
Err.Clear: got = data.TranslateKey("Low", 1E+12): Expect Err.Number, "data.TranslateKey(""Low"", 1E+12)", "error 6"
Err.Clear: got = data.TranslateKey("Low"): Expect Err.Number, "data.TranslateKey(""Low"")", "error 450"
Err.Clear: got = data.TranslateKey("Low", 11, 1): Expect Err.Number, "data.TranslateKey(""Low"", 11, 1)", "error 450"
Err.Clear: got = data.GetHeader(15): Expect Err.Number, "data.GetHeader(15)", "Tx" & vbLf & "Power"
Err.Clear: got = data.GetHeader(56): Expect Err.Number, "data.GetHeader(56)", "Icon"
Err.Clear: got = data.GetHeader(0): Expect Err.Number, "data.GetHeader(0)", ""
Err.Clear: got = data.GetHeader(57): Expect Err.Number, "data.GetHeader(57)", ""
Err.Clear: got = data.GetHeader(-2147483647): Expect Err.Number, "data.GetHeader(-2147483647)", ""
Err.Clear: got = data.GetHeader("27"): Expect Err.Number, "data.GetHeader(""27"")", "Bank 1"
Err.Clear: got = data.GetHeader(15.2): Expect Err.Number, "data.GetHeader(15.2)", "Tx" & vbLf & "Power"
Err.Clear: got = data.GetHeader("abc"): Expect Err.Number, "data.GetHeader(""abc"")", "error 13"
Err.Clear: got = data.GetHeader(1E+12): Expect Err.Number, "data.GetHeader(1E+12)", "error 6"
Err.Clear: got = data.GetHeader(): Expect Err.Number, "data.GetHeader()", "error 450"
Err.Clear: got = data.GetHeader(1, 2): Expect Err.Number, "data.GetHeader(1, 2)", "error 450"
column = 27
Err.Clear: got = data.GetHeader(column): Expect Err.Number, "data.GetHeader(column)", "Bank 1"
Err.Clear: got = data.Counter: Expect Err.Number, "data.Counter", 0
Err.Clear: data.Counter = 300: Expect Err.Number, "data.Counter = 300", ""
Err.Clear: got = data.Counter: Expect Err.Number, "data.Counter", 300
Err.Clear: data.Counter = "-4": Expect Err.Number, "data.Counter = ""-4""", ""
Err.Clear: got = data.Counter: Expect Err.Number, "data.Counter", -4
Err.Clear: data.Counter = 40000: Expect Err.Number, "data.Counter = 40000", "error 6"
Err.Clear: data.Counter = "x": Expect Err.Number, "data.Counter = ""x""", "error 13"
Err.Clear: got = data.Counter: Expect Err.Number, "data.Counter", -4
Err.Clear: got = data.GetDecimalSeparator() = 46 Or data.GetDecimalSeparator() = 44: Expect Err.Number, "data.GetDecimalSeparator() = 46 Or data.GetDecimalSeparator() = 44", True
Err.Clear: got = data.GetDecimalSeparator(1): Expect Err.Number, "data.GetDecimalSeparator(1)", "error 450"
Err.Clear: got = data.ConvertFrequencyToText(146520000, 3, 46): Expect Err.Number, "data.ConvertFrequencyToText(146520000, 3, 46)", "146.520"
Err.Clear: got = data.ConvertFrequencyToText("146520000", 2, 44): Expect Err.Number, "data.ConvertFrequencyToText(""146520000"", 2, 44)", "146,52"
Err.Clear: got = data.ConvertFrequencyToText(146520000, 3): Expect Err.Number, "data.ConvertFrequencyToText(146520000, 3)", "error 450"
Err.Clear: got = data.FrequencyStrToLong("146.52"): Expect Err.Number, "data.FrequencyStrToLong(""146.52"")", 146520000
Err.Clear: got = data.FrequencyStrToLong(146): Expect Err.Number, "data.FrequencyStrToLong(146)", 146000000
Err.Clear: got = data.FrequencyStrToLong(""): Expect Err.Number, "data.FrequencyStrToLong("""")", 0
Err.Clear: got = data.GetOffsetForFrequency("446000000"): Expect Err.Number, "data.GetOffsetForFrequency(""446000000"")", 5000000
Err.Clear: got = data.GetOffsetForFrequency("x"): Expect Err.Number, "data.GetOffsetForFrequency(""x"")", "error 13"
Err.Clear: got = data.GetARSOffset(445000001): Expect Err.Number, "data.GetARSOffset(445000001)", 1
Err.Clear: got = data.IsFrequencyInList("146.52" & vbTab & "147.00", 147000000): Expect Err.Number, "data.IsFrequencyInList(""146.52"" & vbTab & ""147.00"", 147000000)", 1
Err.Clear: got = data.IsFrequencyInList(146, 146000000): Expect Err.Number, "data.IsFrequencyInList(146, 146000000)", 0
Err.Clear: got = data.ConvertOffsetFrequencyToText(600000, 2): Expect Err.Number, "data.ConvertOffsetFrequencyToText(600000, 2)", "600 kHz"
Err.Clear: got = data.CalcTxFrequency(146940000, 600000, 1): Expect Err.Number, "data.CalcTxFrequency(146940000, 600000, 1)", 146340000
Err.Clear: got = data.CalcTxFrequency(146940000, "zz", 1): Expect Err.Number, "data.CalcTxFrequency(146940000, ""zz"", 1)", "error 13"
Err.Clear: data.ShowBandBandEditor "abc": Expect Err.Number, "data.ShowBandBandEditor ""abc""", "error 13"
Err.Clear: data.AboutBox "1.0": Expect Err.Number, "data.AboutBox ""1.0""", "error 450"

Err.Clear: got = port.GetPortNum(): Expect Err.Number, "port.GetPortNum()", 0
Err.Clear: port.SetPortNum "8": Expect Err.Number, "port.SetPortNum ""8""", ""
Err.Clear: got = port.GetPortNum(): Expect Err.Number, "port.GetPortNum()", 8
Err.Clear: port.SetPortNum "x": Expect Err.Number, "port.SetPortNum ""x""", "error 13"
Err.Clear: port.SetPortNum: Expect Err.Number, "port.SetPortNum", "error 450"
Err.Clear: port.ClosePort: Expect Err.Number, "port.ClosePort", ""
Err.Clear: port.PurgeComm: Expect Err.Number, "port.PurgeComm", ""
Err.Clear: got = port.GetCommError(): Expect Err.Number, "port.GetCommError()", 0
Err.Clear: got = port.GetSelectedComPort(radio): Expect Err.Number, "port.GetSelectedComPort(radio)", 0
Err.Clear: got = port.WriteCommByte(300): Expect Err.Number, "port.WriteCommByte(300)", "error 6"
Err.Clear: got = port.ReadCommByte(1): Expect Err.Number, "port.ReadCommByte(1)", "error 450"
Err.Clear: got = port.WriteCommBytes(CByte(1), 0, 0): Expect Err.Number, "port.WriteCommBytes(CByte(1), 0, 0)", 0
Err.Clear: got = port.WriteComm(CByte(1), "x"): Expect Err.Number, "port.WriteComm(CByte(1), ""x"")", "error 13"
Err.Clear: got = port.FindComPorts("abc"): Expect Err.Number, "port.FindComPorts(""abc"")", "error 13"
Err.Clear: got = port.SetupPort(): Expect Err.Number, "port.SetupPort()", "error 450"

Err.Clear: settings.SetString radio, "Name", "value": Expect Err.Number, "settings.SetString radio, ""Name"", ""value""", ""
Err.Clear: got = settings.GetString(radio, "Name", "default"): Expect Err.Number, "settings.GetString(radio, ""Name"", ""default"")", "value"
Err.Clear: got = settings.GetString(radio, "Absent", 12): Expect Err.Number, "settings.GetString(radio, ""Absent"", 12)", "12"
Err.Clear: got = settings.GetString(radio, "Name"): Expect Err.Number, "settings.GetString(radio, ""Name"")", "error 450"
Err.Clear: settings.SetDWord radio, "Number", "5": Expect Err.Number, "settings.SetDWord radio, ""Number"", ""5""", ""
Err.Clear: got = settings.GetDWord(radio, "Number", 7): Expect Err.Number, "settings.GetDWord(radio, ""Number"", 7)", 5
Err.Clear: got = settings.GetDWord(radio, "Absent", 7): Expect Err.Number, "settings.GetDWord(radio, ""Absent"", 7)", 7
Err.Clear: got = settings.GetDWord(radio, "Absent", "x"): Expect Err.Number, "settings.GetDWord(radio, ""Absent"", ""x"")", "error 13"
' A byte stands for a buffer of one byte, whatever size the script names.
Err.Clear: got = settings.SetBinary(radio, "Byte", CByte(66), 16): Expect Err.Number, "settings.SetBinary(radio, ""Byte"", CByte(66), 16)", 1
Err.Clear: got = settings.SetBinary(radio, "Byte", CByte(66), "x"): Expect Err.Number, "settings.SetBinary(radio, ""Byte"", CByte(66), ""x"")", "error 13"
' A variable holding a byte is that one byte, and the byte read comes back into it.
small = CByte(0)
Err.Clear: got = settings.GetBinary(radio, "Byte", small, 16): Expect Err.Number, "settings.GetBinary(radio, ""Byte"", small, 16)", 1
Err.Clear: got = small: Expect Err.Number, "small after GetBinary", 66
Err.Clear: range.SetupFrequencyRangeToAdd "abc": Expect Err.Number, "range.SetupFrequencyRangeToAdd ""abc""", "error 13"
Err.Clear: range.SetupFrequencyRangeToAdd: Expect Err.Number, "range.SetupFrequencyRangeToAdd", "error 450"

On Error GoTo 0
Clear
If failures = 0 Then WScript.Echo "OK"
WScript.Quit failures
