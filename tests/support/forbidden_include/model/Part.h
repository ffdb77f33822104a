#pragma once
// One part of the model, which any view may include.
