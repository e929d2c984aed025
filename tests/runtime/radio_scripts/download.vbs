' A script host downloads an image from a radio (radio_scripts.sh): COM3 is a virtual pair
' whose far end is a radio in clone mode holding a 1 KiB image, with the programming cable's
' lines. The script opens the port with a window of 0, checks the cable, sends the read
' command 'R' and reads the answer (the size, high byte first, the image, its checksum).
Option Explicit
Dim failures, port, window, unset, answer(1026), count, b, tries, i, size, sum
failures = 0

Sub Check(ok, label)
    If Not ok Then
        WScript.Echo "FAIL " & label
        failures = failures + 1
    End If
End Sub

Dim expected
expected = CreateObject("WScript.Shell").ExpandEnvironmentStrings("%TARNIX_SCRIPT_HOST%")
Check LCase(WScript.FullName) = LCase(expected), "host: " & WScript.FullName & ", expected " & expected

Set port = CreateObject("Tarnix.SerialPort")
port.SetPortNum 3
Check port.Open(0) = 1, "Open(0)"
Check port.Open(unset) = 1, "Open with a variable that holds nothing"
Check port.OpenPort(0, 9600, 0, 8, 0) = 1, "OpenPort(0, 9600, 0, 8, 0)"
window = 0
Check port.ValidateIsVarnokCable(window) = 1, "ValidateIsVarnokCable with the window in a variable"

Check port.WriteCommByte(Asc("R")) = 1, "the read command"
' A variable holding a byte takes one byte; an empty read returns within a few milliseconds.
count = 0
tries = 0
Do While count < 1027 And tries < 20000
    b = CByte(0)
    If port.ReadComm(b, 1) = 1 Then
        answer(count) = b
        count = count + 1
    End If
    tries = tries + 1
Loop
Check count = 1027, "the answer's length: " & count
If count = 1027 Then
    size = answer(0) * 256 + answer(1)
    Check size = 1024, "the image's size: " & size
    sum = 0
    For i = 0 To 1023
        If answer(2 + i) <> (7 * i + 3) Mod 255 Then
            Check False, "image byte " & i & ": " & answer(2 + i)
            Exit For
        End If
        sum = (sum + answer(2 + i)) Mod 256
    Next
    Check answer(1026) = sum, "the checksum: " & answer(1026) & ", expected " & sum
End If
port.ClosePort
Check port.GetCommError() = 0, "a closed port has no errors"

If failures = 0 Then WScript.Echo "OK" Else WScript.Quit 1
