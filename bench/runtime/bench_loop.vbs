' A script host's loop over a grid's headings, beside the same loop over the scripting
' dictionary's Item: what a VBScript client pays per late-bound call, lookup of the name
' included. Prints ns per call of each loop and their ratio.
Option Explicit
Dim data, dictionary, heading, i, rounds, best(1), started, spent, k
Set data = CreateObject("Tarnix.Data")
Set dictionary = CreateObject("Scripting.Dictionary")
dictionary.Add "Mid-H", "Tx" & vbLf & "Power"
rounds = 200000
best(0) = 1E+9 : best(1) = 1E+9
' The best of three runs of each, interleaved, so that a busy machine shows less.
For k = 1 To 3
    started = Timer
    For i = 1 To rounds
        heading = data.GetHeader(15)
    Next
    spent = Timer - started
    If spent < best(0) Then best(0) = spent
    started = Timer
    For i = 1 To rounds
        heading = dictionary.Item("Mid-H")
    Next
    spent = Timer - started
    If spent < best(1) Then best(1) = spent
Next
WScript.Echo "  VBScript loop of Data.GetHeader(15)          " & FormatNumber(best(0) / rounds * 1E+9, 1) & " ns"
WScript.Echo "  VBScript loop of Dictionary.Item(""Mid-H"")    " & FormatNumber(best(1) / rounds * 1E+9, 1) & " ns"
WScript.Echo "  loop of GetHeader / loop of Item             " & FormatNumber(best(0) / best(1), 2) & "x  (goal at most 0.9x)"
