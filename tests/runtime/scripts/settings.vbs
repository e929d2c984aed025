' CRegData late-bound from VBScript: values written by the library, read back by it and by the
' script host's own registry calls (numbers and bytes only: the stored text has no terminating
' zero, and RegRead of Wine's script host reads such text past its end).
Option Explicit
Dim reg, other, shell, failures, radio, key, block
failures = 0
radio = "Tarnix Script"
key = "HKCU\Software\Varnok\" & radio & "\"

Sub Check(ok, what)
    If Not ok Then
        WScript.Echo "FAIL: " & what
        failures = failures + 1
    End If
End Sub

Set shell = CreateObject("WScript.Shell")
Set reg = CreateObject("Tarnix.CRegData")
Set other = CreateObject("Tarnix.CRegData")

' The script host has no working RegDelete here: reg.exe clears the radio's key before and after.
Sub Clear()
    shell.Run "reg delete ""HKCU\Software\Varnok\" & radio & """ /f", 0, True
End Sub
Clear

Check reg.GetString(radio, "LastFile", "none") = "none", "GetString of a missing key gives Default"
reg.SetString radio, "LastFile", "a.dat"
Check reg.GetString(radio, "LastFile", "none") = "a.dat", "GetString gives what SetString wrote"

reg.SetString radio, "Exact", String(255, "x")
reg.SetString radio, "Over", String(256, "y")
Check reg.GetString(radio, "Exact", "d") = String(255, "x"), "255 bytes read back whole"
Check reg.GetString(radio, "Over", "d") = "d", "256 bytes give Default"

' VBScript has no unsigned 32-bit numbers, so GetDWord's result cannot reach it (settings.js
' reads numbers back); the script host's RegRead shows what SetDWord wrote.
reg.SetDWord radio, "Number", 7
Check shell.RegRead(key & "Settings\Number") = 7, "the registry holds the number"

' A byte passed by value reaches the library as a one-byte buffer.
Check reg.SetBinary(radio, "Byte", CByte(90), 1) = 1, "SetBinary of one byte"
Check reg.GetBinary(radio, "Byte", CByte(0), 1) = 1, "GetBinary of one byte"
Check reg.GetBinary(radio, "Missing", CByte(0), 1) = 0, "GetBinary of a missing value"
Check reg.GetBinary(radio, "Byte", CByte(0), 0) = 0, "GetBinary into no buffer"
Check reg.SetBinary(radio, "Empty", CByte(0), 0) = 0, "SetBinary of no bytes"
block = shell.RegRead(key & "Settings\Byte")
Check UBound(block) = 0, "the registry holds one byte"
If UBound(block) = 0 Then Check block(0) = 90, "the registry holds the byte written"

other.SetString radio, "LastFile", "b.dat"
Check reg.GetString(radio, "LastFile", "none") = "b.dat", "a second object writes the same key"

' ".." is a key name to the registry: the value lands below the root and reads back from there.
Check reg.SetBinary(radio & "\..\..", "Byte", CByte(1), 1) = 1, "a radio name with dot parts writes below the root"
Check reg.GetString(radio & "\..\..", "LastFile", "none") = "none", "a radio name with dot parts is a key of its own"

Clear

If failures = 0 Then WScript.Echo "OK"
WScript.Quit failures
