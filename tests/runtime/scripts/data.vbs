' The channel-field vocabulary late-bound from VBScript, as a script host fills a grid.
Option Explicit
Dim failures, data, other, code, text
failures = 0

Sub Check(label, actual, expected)
    If actual <> expected Then
        WScript.Echo "FAIL " & label & ": got [" & actual & "], expected [" & expected & "]"
        failures = failures + 1
    End If
End Sub

Set data = CreateObject("Tarnix.Data")
Set other = CreateObject("Tarnix.Data")

Check "TranslateKey Low", data.TranslateKey("Low", 11), 0
Check "TranslateKey Mid-H", data.TranslateKey("Mid-H", 11), 6
Check "TranslateKey lower case", data.TranslateKey("low", 11), -1
Check "TranslateKey tone mode", data.TranslateKey("DTCS Beep", 10), 6
Check "TranslateKey no table", data.TranslateKey("Low", 12), -1
Check "TranslateKey long key", data.TranslateKey(String(200, "L"), 11), -1

Check "GetHeader 1", data.GetHeader(1), "Receive" & vbLf & "Frequency"
Check "GetHeader 15", data.GetHeader(15), "Tx" & vbLf & "Power"
Check "GetHeader 27", data.GetHeader(27), "Bank 1"
Check "GetHeader 56", data.GetHeader(56), "Icon"
Check "GetHeader 0", data.GetHeader(0), ""
Check "GetHeader 57", data.GetHeader(57), ""
Check "GetHeader 11", data.GetHeader(11), "Rx" & vbLf & "CTCSS"
Check "GetHeader 13, the same text", data.GetHeader(13), "Rx" & vbLf & "CTCSS"

Check "Counter new", data.Counter, 0
data.Counter = -5
Check "Counter written", data.Counter, -5
Check "Counter of another object", other.Counter, 0

Check "FrequencyStrToLong", data.FrequencyStrToLong("146.52"), 146520000
Check "FrequencyStrToLong kHz", data.FrequencyStrToLong("7125 kHz"), 7125000
Check "IsFrequencyInList", data.IsFrequencyInList("146.520" & vbTab & "147.000", 147000000), 1
Check "GetARSOffset", data.GetARSOffset(146940000), 1
Check "CalcTxFrequency", data.CalcTxFrequency(146940000, 600000, 1), 146340000

' Script variables travel by reference as variants: the in-and-out string of TranslateValue,
' the array of GetStringList and the shift of CalcOffsetFrequency are refused, not misread.
Dim codes(2), shift
codes(0) = 0 : codes(1) = 1 : codes(2) = 2
text = "old"
On Error Resume Next
data.TranslateValue 2, 11, text
Check "TranslateValue refused", Err.Number <> 0, True
Check "string left alone", text, "old"
Err.Clear
Dim list
list = "untouched"
list = data.GetStringList(codes, 11)
Check "GetStringList refused", Err.Number <> 0, True
Check "GetStringList gave nothing", list, "untouched"
Err.Clear
shift = 0
code = data.CalcOffsetFrequency(0, 146940000, shift, 146340000)
Check "CalcOffsetFrequency refused", Err.Number <> 0, True
Err.Clear
On Error GoTo 0

If failures = 0 Then WScript.Echo "OK"
WScript.Quit failures
