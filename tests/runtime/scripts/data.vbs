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

' Script variables travel by reference as variants and arrays as arrays of variants: the
' in-and-out string of TranslateValue, the codes of GetStringList and the shift of
' CalcOffsetFrequency take them, and the in-and-out values come back into the variables.
Dim codes(2), shift, fixed, lower(1)
text = "old"
data.TranslateValue 2, 11, text
Check "TranslateValue into a variable", text, "High"
Check "TranslateValue gives a string", TypeName(text), "String"
text = 12
data.TranslateValue 12, 9, text
Check "TranslateValue into a number variable", text, "8.33 kHz"
text = "kept"
data.TranslateValue 2, 12, text
Check "TranslateValue without a table", text, "kept"
text = Empty
data.TranslateValue 255, 3, text
Check "TranslateValue into an empty variable", text, " "

codes(0) = 0 : codes(1) = 1 : codes(2) = 2
Check "GetStringList of a variable", data.GetStringList(codes, 11), "Low" & vbTab & "Medium" & vbTab & "High"
Check "GetStringList of an expression", data.GetStringList(Array(6, "5"), 11), "Mid-H" & vbTab & "Mid-L"
Check "GetStringList of no codes", data.GetStringList(Array(), 11), ""
Check "GetStringList leaves the codes", codes(2), 2

shift = 99
Check "CalcOffsetFrequency", data.CalcOffsetFrequency(0, 146940000, shift, 146340000), 600000
Check "CalcOffsetFrequency shift", shift, 1
shift = "0"
Check "CalcOffsetFrequency down", data.CalcOffsetFrequency(1, 1296000000, shift, 1296000000), 25000000
Check "CalcOffsetFrequency shift down", shift, -1
Check "CalcOffsetFrequency shift is a number", shift + 1, 0

' What cannot become the declared type is refused, and the variable stays.
On Error Resume Next
text = Null
data.TranslateValue 2, 11, text
Check "TranslateValue of Null refused", Err.Number <> 0, True
Err.Clear
lower(0) = "x" : lower(1) = 1
text = data.GetStringList(lower, 11)
Check "GetStringList of text refused", Err.Number <> 0, True
Err.Clear
On Error GoTo 0
Check "Null left alone", IsNull(text), True

If failures = 0 Then WScript.Echo "OK"
WScript.Quit failures
