' The four classes by program identifier, late-bound as a script host makes them.
Option Explicit
Dim failures, name, obj
failures = 0
For Each name In Array("Tarnix.Data", "Tarnix.Data.1", "Tarnix.SerialPort", "Tarnix.SerialPort.1", _
                       "Tarnix.CRegData", "Tarnix.CRegData.1", "Tarnix.AddFrequencyRange", "Tarnix.AddFrequencyRange.1")
    Set obj = Nothing
    On Error Resume Next
    Set obj = CreateObject(name)
    If Err.Number <> 0 Or obj Is Nothing Then
        WScript.Echo "cannot create " & name & ": " & Err.Description
        failures = failures + 1
    End If
    On Error GoTo 0
Next
If failures = 0 Then WScript.Echo "OK"
WScript.Quit failures
