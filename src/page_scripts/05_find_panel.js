// find panel
